#pragma once

#include "frame/next.h"

namespace qv {

struct SessionState;

// The end of the screen dump: the capture and row 25 are given back.
Next end_of_dump(SessionState& s);

}  // namespace qv
