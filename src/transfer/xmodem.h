#pragma once

#include <string>
#include <string_view>

#include "core/next.h"

namespace qv {

struct SessionState;

// Where the XMODEM transfers take over from the file commands.
//
// Receive: the file prompt has replaced the file with an empty random file
// of 128-byte records on the capture channel, capture_active is set and the
// status line shows the receipt; the receipt ends through end_receipt.
Next xmodem_receive_file(SessionState& s);
// Transmit: the file is open as a random file of 128-byte records on the
// transmit channel, file_size is taken, transmit_active is set and the
// number of blocks is on row 25; the transmission ends through
// end_of_transmission or terminate_transmission.
Next xmodem_transmit_file(SessionState& s);

// ---- The waits both directions share --------------------------------------

// All that waits on the line, as soon as anything does; empty once 73
// one-tick polls have found nothing.
std::string xm_read(SessionState& s);
// Drops what waits on the line until nothing does.
void xm_drain(SessionState& s);
// One key: Alt-R or Alt-T sets command_pending, and so does Alt-H, which
// also asks for the hang-up once the transfer has ended; any other is dropped.
void xm_check_cancel(SessionState& s);
// Where a transfer goes on after its end: the hang-up's question when Alt-H
// cancelled it, else where the end said.
Next xm_after_end(SessionState& s, Next end);
void xm_timer_start(SessionState& s);
// Ten whole seconds of the time of day since xm_timer_start, across the hour
// and midnight.
bool xm_timer_elapsed(SessionState& s);
// Another interval while fewer than 9 have been counted; else command_pending.
void xm_retry(SessionState& s);
// Waits, without reading the line, until the interval has passed.
void xm_wait_interval(SessionState& s);
// The wait for a block start: what was read, beginning with SOH, EOT or CAN,
// or empty with cancel_asked or call_lost set.
std::string xm_wait_start(SessionState& s);

// ---- What the remote says besides the protocol ----------------------------

// Text read during the transfer that is the remote's, not the protocol's,
// kept for the terminal: as much as the receive buffer holds, the latest.
void xm_keep_for_terminal(SessionState& s, std::string_view text);
// The transfer is over: the kept text goes back in front of the receive
// buffer, and the terminal shows it as it shows all it receives.
void xm_hand_to_terminal(SessionState& s);
// The call under the transfer ended (session's call_ended), judged by these
// bytes that the transfer could not use; they are kept for the terminal then,
// since they hold the modem's NO CARRIER. Once true, it stays so.
bool xm_call_ended(SessionState& s, std::string_view unused);

}  // namespace qv
