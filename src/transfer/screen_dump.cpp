#include "transfer/screen_dump.h"

#include "core/session_state.h"
#include "terminal/prompt.h"

namespace qv {

// The dump itself comes with its own part; until then Alt-S changes nothing.
Next screen_dump(SessionState& /*s*/) { return go(Step::LoopTop); }

Next end_of_dump(SessionState& s) {
  resume_capture(s);
  restore_status(s);
  return go(Step::LoopTop);
}

}  // namespace qv
