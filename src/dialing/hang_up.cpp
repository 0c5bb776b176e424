#include "core/places.h"
#include "core/session_state.h"
#include "devices/devices.h"
#include "dialing/dialer.h"
#include "session/reply.h"

namespace qv {

Next hang_up_command(SessionState& s) {
  PlaceScope at(s.dev, place::kHangUp);
  beep(s.dev);
  screen_put_line(s.dev, "");
  if (!line_has_call(s.dev)) {
    screen_put_line(s.dev, "(no call to hang up)");
    screen_put_line(s.dev, kProceed);
    return go(Step::LoopTop);
  }
  screen_put(s.dev, "Hang up (y/n)?");
  if (!answer_is_yes(s)) {
    put_proceed(s);
    return go(Step::LoopTop);
  }
  screen_put_line(s.dev, "");
  return go(s.transmit.active ? Step::HangUpTransfer : Step::HangUpLine);
}

// The last number and the call's start stay as they are: Alt-Q dials the
// same number again.
Next hang_up_line(SessionState& s) {
  PlaceScope at(s.dev, place::kHangUp);
  line_hang_up(s.dev);
  screen_put_line(s.dev, "===HUNG UP===");
  return go(Step::LoopTop);
}

}  // namespace qv
