#pragma once

#include "core/next.h"

namespace qv {

struct SessionState;

// Alt-P: the four standard parameter sets, the defaults, or no change; the
// line is reopened with the new parameters.
Next comm_parameters_menu(SessionState& s);

// The current line settings at the cursor: the parameters reversed, then
// echo, messages, stripping and pacing, then one line per strip pair.
void show_line_settings(SessionState& s);

}  // namespace qv
