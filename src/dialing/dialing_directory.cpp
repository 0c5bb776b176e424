#include "dialing/dialing_directory.h"

#include "core/session_state.h"

namespace qv {

// The directory comes with its own part; until then Alt-D changes nothing.
Next dialing_directory(SessionState& /*s*/) { return go(Step::LoopTop); }

}  // namespace qv
