#pragma once

#include <array>
#include <string>

namespace qv {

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

// What the session keeps of the received text to find the modem's result
// lines in it (session/modem_results.h): the last bytes, so that a result
// split between reads is still found.
struct ResultWatch {
  std::string tail;
};

}  // namespace qv
