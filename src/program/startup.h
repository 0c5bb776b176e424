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
// The line never opened: the program cannot work, and ends with status 1.
Next report_no_serial_port(SessionState& s);

}  // namespace qv
