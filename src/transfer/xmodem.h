#pragma once

#include <string>

#include "core/next.h"

namespace qv {

struct SessionState;

// An XMODEM receipt into the file open on channel 2 as 128-byte records; it
// always ends in end_receipt.
Next xmodem_receive_file(SessionState& s);
// An XMODEM transmission of the file open on channel 3 as 128-byte records;
// it ends in end_of_transmission or terminate_transmission.
Next xmodem_transmit_file(SessionState& s);

// ---- The waits both directions share --------------------------------------

// All that waits on the line, as soon as anything does; empty once 73
// one-tick polls have found nothing.
std::string xm_read(SessionState& s);
// Drops what waits on the line until nothing does.
void xm_drain(SessionState& s);
// One key: Alt-R or Alt-T sets command_pending, any other is dropped.
void xm_check_cancel(SessionState& s);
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
