#pragma once

#include "core/next.h"

namespace qv {

struct SessionState;

// The switches of the terminal, each said on the screen: echo (Alt-E),
// messages to the remote (Alt-M) and printout (Ctrl-PrtSc).
Next echo_toggle(SessionState& s);
Next messages_toggle(SessionState& s);
Next printout_toggle(SessionState& s);

// The small commands that ask one thing or do one thing: the exit (Alt-X),
// the logged drive and the margin alarm for this run (Alt-L, Alt-W), the
// clear screen (Alt-C) and the build code (Shift-Tab).
Next exit_confirmation(SessionState& s);
Next logged_drive(SessionState& s);
Next margin_width_alarm(SessionState& s);
Next clear_screen(SessionState& s);
Next build_code(SessionState& s);

}  // namespace qv
