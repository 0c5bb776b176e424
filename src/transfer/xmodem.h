#pragma once

#include <string>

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
// or empty with command_pending set.
std::string xm_wait_start(SessionState& s);

}  // namespace qv
