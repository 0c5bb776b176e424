#pragma once

#include <array>
#include <string_view>

#include "frame/next.h"

namespace qv {

struct SessionState;

// The 21 lines of the summary box, in the order they are drawn.
extern const std::array<std::string_view, 21> kSummaryEntries;

// Home: the boxed list of commands in columns 39-78 over the terminal text,
// which scrolls up one row with it; the cursor goes back where it was.
Next command_summary(SessionState& s);

}  // namespace qv
