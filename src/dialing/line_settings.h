#pragma once

#include <cstdint>
#include <string_view>

#include "core/line_record.h"

namespace qv {

struct SessionState;

// The current instance becomes the default one; the line is not touched.
void reset_line_settings(SessionState& s);
// The current parameter string from the current parameters and the port and
// option settings.
void build_param_string(SessionState& s);
// Closes the line and opens it with the current parameter string.
void reopen_line(SessionState& s);
// Programs word length, parity and stop bits of the UART from the current
// parameters, without reopening the line.
void set_line_format(SessionState& s);

// The line control register value for the parameters: every combination the
// register can hold has one, and 8 data bits always run without parity.
uint8_t line_control_value(std::string_view parity, std::string_view data_bits,
                           std::string_view stop_bits);

// Applies the strip pairs in force to a received block, pair after pair.
void apply_strip_pairs(const LineSettings& line, std::string& block);

}  // namespace qv
