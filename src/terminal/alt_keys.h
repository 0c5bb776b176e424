#pragma once

#include "core/next.h"

namespace qv {

struct SessionState;

// The Alt-= dialogue, started by the command keys and resumed by the
// terminal loop after received text interrupted it.
Next alt_key_entry(SessionState& s);
// The ten Alt-key cells on row 25.
void draw_alt_strip(SessionState& s);

}  // namespace qv
