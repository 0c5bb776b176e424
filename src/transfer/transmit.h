#pragma once

#include <string>

#include "core/next.h"

namespace qv {

struct SessionState;

// Alt-T: starts sending a file, or ends the transmission in progress.
Next transmit_command(SessionState& s);

// A plain, paced or binary transmission from its start: the binary notice,
// the speed, the first block.
Next ascii_transmit(SessionState& s);
// A turn of a plain, paced or binary transmission: the next block. Resumed:
// something else has written on the screen since the last block (a command,
// an alert), and the text goes on below it.
Next continue_transmission(SessionState& s, bool resumed);
// Reaching the top of the terminal loop during an XMODEM send cancels it.
Next cancel_xmodem_send(SessionState& s);

// The two ends of every transmission, XMODEM included.
Next end_of_transmission(SessionState& s);
Next terminate_transmission(SessionState& s);
// A hang-up the user has confirmed during the transmission: it ends as
// Alt-T would end it, then the line hangs up.
Next end_transmission_for_hang_up(SessionState& s);

// One full block of a paced transmission, a line at a time; comes back
// early with command_pending when a key asked for a command, the lines not
// yet sent kept in pace_rest for the transmission's next turn.
void paced_send(SessionState& s, const std::string& block);
// The wait after a paced line: the transmitter drained, then the pause or
// the remote's prompt. `from_drain` starts at the drain, past the check for
// a command key.
void pace_wait(SessionState& s, bool from_drain = false);
// Between blocks: the remote's XOFF holds the transmission until its XON or
// Alt-O. A key that ends the transmission meanwhile is handed back.
std::string flow_check(SessionState& s);

// The share of the file still to send as row 25 shows it: ".85" when paced,
// minutes as "  5.6" otherwise.
std::string progress_figure(SessionState& s);

}  // namespace qv
