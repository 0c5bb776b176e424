#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/line_record.h"
#include "session/modem_results.h"

namespace qv {

struct SessionState;

// The current instance becomes the default one; the line is not touched.
void reset_line_settings(SessionState& s);
// The current parameter string from the current parameters and the port and
// option settings.
void build_param_string(SessionState& s);
// Closes the line and opens it with the current parameter string.
void reopen_line(SessionState& s);

// Programs word length, parity and stop bits of the UART, without reopening
// the line: restore_line_format with the open line's own, the other with
// what a transfer needs for a while.
void set_line_format(SessionState& s, std::string_view parity, std::string_view data_bits,
                     std::string_view stop_bits);
void restore_line_format(SessionState& s);
// 8 data bits without parity, the line's stop bits kept: binary transfers,
// so that bit 7 survives a line set to 7 bits.
void set_eight_bit_format(SessionState& s);

// The line control register value for the parameters: every combination the
// register can hold has one, and 8 data bits always run without parity.
uint8_t line_control_value(std::string_view parity, std::string_view data_bits,
                           std::string_view stop_bits);

// Applies the strip pairs in force to a received block, pair after pair.
void apply_strip_pairs(const LineSettings& line, std::string& block);

// Flow control of what the remote sends: XOFF when the receive buffer runs
// short of room, and the XON it is owed once the buffer has been emptied.
void send_xoff(SessionState& s);
void send_xon_if_owed(SessionState& s);

// The line has been opened (again): what the remote left unfinished on it
// (an escape sequence begun and never ended) ends with it.
void line_opened(SessionState& s);

// The modem's result lines that end in these received bytes (the session
// watches all that the terminal and the transfers receive).
std::vector<ModemResult> watch_received(SessionState& s, std::string_view received);
// Whether the call under a transfer has ended: the port went away (a lost
// carrier hangs up a port that watches it), or these bytes, which the
// transfer took for no part of its protocol, end with the modem's NO
// CARRIER. Every file transfer asks this of what it cannot use.
bool call_ended(SessionState& s, std::string_view received);

// The user hears once that the line is not open: true the first time it is
// asked after the line was open (or was reopened), false after that.
bool line_down_untold(SessionState& s);
// The line is known to be open: the next time it is not, the user is told.
void line_seen_open(SessionState& s);

}  // namespace qv
