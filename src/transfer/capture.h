#pragma once

#include "core/next.h"

namespace qv {

struct SessionState;

// The receive command (Alt-R): starts a text capture or an XMODEM receipt,
// or ends the receipt in progress. Also the recovery's way to end a capture
// on a full disk.
Next receive_command(SessionState& s);
// The end of any receipt: the file closed with its end mark, the messages,
// the status line given back.
Next end_receipt(SessionState& s);
// An XMODEM receipt that a failure left for the terminal loop (a line that
// timed out, an overrun) is cancelled at the loop's top, as a transmission
// is: the sender told, the file closed, the line's format given back.
Next cancel_xmodem_receipt(SessionState& s);

}  // namespace qv
