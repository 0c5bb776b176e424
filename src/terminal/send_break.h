#pragma once

#include "core/next.h"

namespace qv {

struct SessionState;

inline constexpr int kBreakTicks = 3;

// Ctrl-End: holds the line in the break state for about three clock ticks
// through the break bit of the line control register, then puts the register
// back as it was.
Next send_break(SessionState& s);

}  // namespace qv
