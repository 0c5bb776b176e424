#include "transfer/view_delete.h"

#include "core/session_state.h"

namespace qv {

// Viewing and deleting files come with their own part; until then the keys
// change nothing.
Next view_command(SessionState& /*s*/) { return go(Step::LoopTop); }
Next delete_command(SessionState& /*s*/) { return go(Step::LoopTop); }

}  // namespace qv
