#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "devices/clock.h"
#include "devices/host/square_wave.h"
#include "devices/sound_backend.h"

namespace qv {

inline constexpr int kBeepFrequency = 800;
inline constexpr int64_t kBeepUs = 250000;

// The loudspeaker written to a WAV file (44.1 kHz, 16-bit mono) instead of
// sounded: the file starts with the first sound and runs in the clock's time,
// pauses as silence. Each sound is in the file as soon as it is asked for,
// and the header is brought up to date after each write, so the file can be
// read while the program runs and after it has been killed.
// A write that fails (a full disk) loses sound, never the program.
class WavSound : public SoundBackend {
 public:
  // ok() is false when the file cannot be created.
  WavSound(Clock& clock, const std::string& path);
  ~WavSound() override;
  WavSound(const WavSound&) = delete;
  WavSound& operator=(const WavSound&) = delete;

  bool ok() const { return file_ != nullptr; }

  void beep() override;
  void start_tone(int frequency, int64_t duration_us) override;
  void play_notes(const std::vector<ToneNote>& notes) override;
  void stop() override;

 private:
  int64_t sample_now();
  void sync(int64_t from);
  void write_at(int64_t sample, const std::vector<int16_t>& samples);

  Clock& clock_;
  std::FILE* file_ = nullptr;
  int64_t start_us_ = -1;  // clock time of sample 0: the first sound
  int64_t skipped_ = 0;    // samples of long quiet left out
  int64_t file_samples_ = 0;
  SquareTimeline timeline_;
};

// The bytes of a WAV header for this many bytes of 44.1 kHz 16-bit mono data.
std::string wav_header(int64_t data_bytes);

}  // namespace qv
