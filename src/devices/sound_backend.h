#pragma once

#include <cstdint>
#include <vector>

namespace qv {

// One sounding note of a tune: it starts start_us after the tune is handed
// over and sounds for length_us. Rests and articulation gaps are the time
// between notes.
struct ToneNote {
  int frequency;  // Hz
  int64_t start_us;
  int64_t length_us;
};

// The loudspeaker. Timing (a tone waiting for the one before it, a tune in the
// foreground holding the caller) belongs to the device services; a backend
// only makes the sound.
class SoundBackend {
 public:
  virtual ~SoundBackend() = default;
  virtual void beep() = 0;
  // Starts a tone of the given length; it does not wait for it to end.
  virtual void start_tone(int frequency, int64_t duration_us) = 0;
  // Takes a whole tune at once and returns at once: a backend with a real
  // audio device schedules the notes itself, so a tune keeps its rhythm even
  // while the program is busy. One that cannot schedule may ignore it.
  virtual void play_notes(const std::vector<ToneNote>& /*notes*/) {}
  // Whatever still sounds or is laid for later falls silent now: a tune cut
  // short by a key.
  virtual void stop() {}
};

}  // namespace qv
