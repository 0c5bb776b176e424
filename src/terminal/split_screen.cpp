#include "terminal/split_screen.h"

#include "core/session_state.h"

namespace qv {

// Split-screen typing comes with its own part; until then a key goes out as
// it is typed.
std::optional<std::string> split_key(SessionState& /*s*/, std::string_view text) {
  return std::string(text);
}

// The mode comes with its own part; until then Ctrl-Home changes nothing.
Next split_toggle(SessionState& /*s*/) { return go(Step::LoopTop); }

}  // namespace qv
