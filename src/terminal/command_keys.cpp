#include "terminal/command_keys.h"

#include "frame/session_state.h"

namespace qv {

// The command keys come with their own part; until then an extended key
// does nothing.
Next dispatch_command(SessionState& /*s*/, int /*scan*/) { return go(Step::LoopTop); }

}  // namespace qv
