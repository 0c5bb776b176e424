#pragma once

#include "core/next.h"

namespace qv {

struct SessionState;

// Alt-D: the 60-entry dialing directory, its pages, revisions and dialing.
Next dialing_directory(SessionState& s);

}  // namespace qv
