#pragma once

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

}  // namespace qv
