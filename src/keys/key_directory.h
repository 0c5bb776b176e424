#pragma once

#include "core/next.h"

namespace qv {

struct SessionState;

// Alt-J and Alt-K: shows the 40 function-key strings and revises them.
Next key_directory(SessionState& s);

}  // namespace qv
