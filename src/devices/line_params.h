#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "devices/line_backend.h"

namespace qv {

// Parses a line parameter string: "COM1:300,E,7,1,CS,DS", "COM2:1200,N,8,1"
// or "/dev/ttyUSB0:9600,N,8,1". Empty or missing fields take the values of
// LineParams. nullopt when the string is malformed (the caller's failure 64).
std::optional<LineParams> parse_line_params(std::string_view text);

// The milliseconds given with an option ("CD500" -> 500, "CD" -> 0), or
// nullopt when the option was not given.
std::optional<long> line_option(const LineParams& params, std::string_view name);

// The 8250 line control value that gives the parameters' word length, stop
// bits and parity.
uint8_t line_control_for(const LineParams& params);

// Whether a speed is one a serial port can be set to.
bool is_line_speed(long baud);

}  // namespace qv
