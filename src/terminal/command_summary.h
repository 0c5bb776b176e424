#pragma once

#include "core/next.h"

namespace qv {

struct SessionState;

// Home: the boxed list of commands in columns 39-78 over the terminal text,
// which scrolls up one row with it; the cursor goes back where it was.
Next command_summary(SessionState& s);

}  // namespace qv
