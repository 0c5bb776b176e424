#pragma once

#include "frame/next.h"

namespace qv {

struct SessionState;

// An extended key typed in the terminal (NUL and its scan code).
Next dispatch_command(SessionState& s, int scan);

}  // namespace qv
