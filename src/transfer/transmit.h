#pragma once

#include "core/next.h"

namespace qv {

struct SessionState;

// Alt-T: starts sending a file, or ends the transmission in progress.
Next transmit_command(SessionState& s);

// The terminal loop's turn for a plain, paced or binary transmission: the
// next block.
Next continue_transmission(SessionState& s);
// Reaching the top of the terminal loop during an XMODEM send cancels it.
Next cancel_xmodem_send(SessionState& s);

}  // namespace qv
