#include "frame/defaults_editor.h"

#include "core/session_state.h"

namespace qv {

// The editor comes with its own part; until then Alt-F changes nothing.
Next defaults_editor(SessionState& /*s*/) { return go(Step::LoopTop); }

}  // namespace qv
