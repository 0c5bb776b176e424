#include "transfer/screen_dump.h"

#include "frame/session_state.h"
#include "terminal/prompt.h"

namespace qv {

Next end_of_dump(SessionState& s) {
  resume_capture(s);
  restore_status(s);
  return go(Step::LoopTop);
}

}  // namespace qv
