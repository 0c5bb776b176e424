#pragma once

#include "core/terminal_modes.h"

namespace qv {

struct SessionState;

// Start-up: the reset colours are the colours now in force.
void reset_screen_codes(SessionState& s);
// Acts on a completed sequence; position is the final character's place in
// "f", "m", "J", 14, "]", "|", "[" (1-7).
void screen_code(SessionState& s, int position);

}  // namespace qv
