#include "devices/host/host_sound.h"

namespace qv {

void HostSound::beep() { ring(); }

void HostSound::start_tone(int /*frequency*/, int64_t /*duration_us*/) { ring(); }

// A tune of rests only makes no sound.
void HostSound::play_notes(const std::vector<ToneNote>& notes) {
  if (!notes.empty()) ring();
}

void HostSound::ring() {
  if (ring_) ring_();
}

}  // namespace qv
