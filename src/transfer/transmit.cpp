#include "transfer/transmit.h"

#include "core/session_state.h"

namespace qv {

// Transmissions come with their own parts; until then one in progress ends.
Next continue_transmission(SessionState& s) {
  s.transfer.transmit_active = false;
  return go(Step::LoopTop);
}

Next transmit_command(SessionState& /*s*/) { return go(Step::LoopTop); }

}  // namespace qv
