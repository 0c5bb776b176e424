#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

struct SessionState;

struct StripPair {
  char strip_char = 0;
  std::string replacement;  // one character, or empty: the character is deleted

  bool operator==(const StripPair&) const = default;
};

// The serial line parameters, as texts that go into the parameter string as
// they are, and the settings that travel with a connection.
struct LineSettings {
  std::string baud = "300";
  std::string parity = "E";
  std::string data_bits = "7";
  std::string stop_bits = "1";
  bool echo = false;
  bool messages = false;
  int strip_count = 0;              // pairs 1..strip_count are applied
  std::array<StripPair, 3> strips;  // slots 1-3 are strips[0..2]
  std::string pacing_option;        // empty, or "=P" and the pacing characters
  std::string param_string;

  bool operator==(const LineSettings&) const = default;
};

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
