#pragma once

#include "core/next.h"

namespace qv {

struct SessionState;

// Alt-V: pages through a text file.
Next view_command(SessionState& s);
// Alt-Y: shows the start of a file and deletes it after a yes.
Next delete_command(SessionState& s);

}  // namespace qv
