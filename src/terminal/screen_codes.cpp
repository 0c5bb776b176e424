#include "terminal/screen_codes.h"

#include "core/session_state.h"

namespace qv {

void reset_screen_codes(SessionState& s) {
  s.screen_codes = ScreenCodeState{};
  s.screen_codes.reset_foreground = s.work.foreground;
  s.screen_codes.reset_background = s.work.background;
}

// The codes themselves come with their own part; until then a completed
// sequence is dropped.
void screen_code(SessionState& /*s*/, int /*position*/) {}

}  // namespace qv
