#include "keys/key_directory.h"

#include "core/session_state.h"

namespace qv {

// The key directory comes with its own part; until then the keys change
// nothing.
Next key_directory(SessionState& /*s*/) { return go(Step::LoopTop); }

}  // namespace qv
