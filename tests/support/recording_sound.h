#pragma once

#include <cstdint>
#include <vector>

#include "devices/clock.h"
#include "devices/sound_backend.h"

namespace qv::test {

// A loudspeaker that writes down what it was asked to sound and when, in the
// clock's time, so tests can check pitches, lengths and rhythm.
class RecordingSound : public SoundBackend {
 public:
  struct Sound {
    int frequency;      // 0 for a beep
    int64_t start_us;   // absolute, as the clock counts
    int64_t length_us;  // 0 for a beep
  };

  explicit RecordingSound(Clock& clock) : clock_(clock) {}

  void beep() override { sounds.push_back({0, clock_.now_us(), 0}); }
  void start_tone(int frequency, int64_t duration_us) override {
    sounds.push_back({frequency, clock_.now_us(), duration_us});
  }
  void play_notes(const std::vector<ToneNote>& notes) override {
    int64_t now = clock_.now_us();
    for (const ToneNote& n : notes) sounds.push_back({n.frequency, now + n.start_us, n.length_us});
  }

  void stop() override { stopped_at = clock_.now_us(); }

  int beeps() const {
    int n = 0;
    for (const Sound& s : sounds) n += s.frequency == 0;
    return n;
  }

  std::vector<Sound> sounds;
  int64_t stopped_at = -1;  // when a tune was last cut short

 private:
  Clock& clock_;
};

}  // namespace qv::test
