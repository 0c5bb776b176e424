#include "dialing/dialer.h"

#include "core/session_state.h"

namespace qv {

// Dialing comes with its own part; until then the keys change nothing.
Next redial(SessionState& /*s*/) { return go(Step::LoopTop); }
Next call_timer(SessionState& /*s*/) { return go(Step::LoopTop); }

}  // namespace qv
