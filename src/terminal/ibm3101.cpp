#include "terminal/ibm3101.h"

#include "core/session_state.h"
#include "devices/devices.h"

namespace qv {

// The 3101 control set comes with its own part; until then the block is
// shown as plain text.
void ibm3101_receive(SessionState& s, std::string_view block) { screen_put(s.dev, block); }

// The mode comes with its own part; until then Alt-I changes nothing.
Next ibm3101_toggle(SessionState& /*s*/) { return go(Step::LoopTop); }

}  // namespace qv
