#pragma once

#include "core/next.h"

namespace qv {

struct SessionState;

// The Alt-= dialogue, started by the command keys and resumed by the
// terminal loop after received text interrupted it.
Next alt_key_entry(SessionState& s);

}  // namespace qv
