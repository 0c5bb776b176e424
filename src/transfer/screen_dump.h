#pragma once

#include "core/next.h"

namespace qv {

struct SessionState;

// Alt-S: appends the screen to the screen-dump file.
Next screen_dump(SessionState& s);

// The end of the screen dump: the capture and row 25 are given back.
Next end_of_dump(SessionState& s);

}  // namespace qv
