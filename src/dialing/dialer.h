#pragma once

#include "core/next.h"

namespace qv {

struct SessionState;

// Alt-Q with a number dialled before: dials it again until the remote answers.
Next redial(SessionState& s);
// Alt-Z: the elapsed time of the call in progress.
Next call_timer(SessionState& s);

}  // namespace qv
