#pragma once

#include <cstdint>

namespace qv {

// The loudspeaker. Timing (a tone waiting for the one before it) belongs to
// the device services; a backend only makes the sound.
class SoundBackend {
 public:
  virtual ~SoundBackend() = default;
  virtual void beep() = 0;
  // Starts a tone of the given length; it does not wait for it to end.
  virtual void start_tone(int frequency, int64_t duration_us) = 0;
};

}  // namespace qv
