#pragma once

#include "core/next.h"

namespace qv {

struct SessionState;

// Alt-F: edits the 29 program defaults, applies them and may save them.
Next defaults_editor(SessionState& s);

}  // namespace qv
