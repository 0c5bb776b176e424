#include "terminal/alt_keys.h"

#include "core/session_state.h"

namespace qv {

// The Alt-key strings come with their own part.
Next alt_key_entry(SessionState& s) {
  s.term.alt_entry_pending = false;
  return go(Step::LoopTop);
}

void draw_alt_strip(SessionState& /*s*/) {}

}  // namespace qv
