#include "transfer/capture.h"

#include "core/channels.h"
#include "core/places.h"
#include "core/session_state.h"
#include "devices/devices.h"

namespace qv {

void capture_write(SessionState& s, std::string_view block) {
  if (!s.transfer.capture_active || block.empty()) return;
  PlaceScope at(s.dev, place::kCaptureWrite);
  file_write(s.dev, kCaptureChannel, block);
}

// The capture command comes with its own part; until then it ends a capture.
Next receive_command(SessionState& s) {
  s.transfer.capture_active = false;
  file_close(s.dev, kCaptureChannel);
  return go(Step::LoopTop);
}

}  // namespace qv
