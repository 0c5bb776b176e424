#pragma once

#include <string_view>

#include "core/next.h"

namespace qv {

struct SessionState;

// Start-up from its first step, and from the re-entry points the recovery
// uses; each returns where the program goes on (in the end the terminal
// loop's top).
Next start_program(SessionState& s);
Next startup_step3(SessionState& s);
Next startup_step4(SessionState& s);
Next startup_rebuild_defaults(SessionState& s);
Next startup_step5(SessionState& s);
Next startup_step8(SessionState& s);
Next startup_step9(SessionState& s);
Next startup_hand_over(SessionState& s);
// A full disk refused the defaults file: the built-in defaults from memory.
Next startup_defaults_in_memory(SessionState& s);

// The one way out: the farewell, the screen and every device closed.
Next exit_program(SessionState& s);
Next report_no_serial_port(SessionState& s);

// A message and a line end at the cursor. One that would not fit in what is
// left of the cursor's row (right after the reminder box, or after a typed
// answer) begins on the next row instead of being split at the edge.
void put_message_line(SessionState& s, std::string_view text);

}  // namespace qv
