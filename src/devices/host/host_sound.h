#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "devices/sound_backend.h"

namespace qv {

// The loudspeaker as the terminal's bell: a beep, each tone and each tune
// ring it once. Pitch and rhythm need an audio device, which this backend
// does not drive. The presenter owns the terminal, so it rings the bell.
class HostSound : public SoundBackend {
 public:
  explicit HostSound(std::function<void()> ring_bell) : ring_(std::move(ring_bell)) {}

  void beep() override;
  void start_tone(int frequency, int64_t duration_us) override;
  void play_notes(const std::vector<ToneNote>& notes) override;

 private:
  void ring();

  std::function<void()> ring_;
};

}  // namespace qv
