#include "devices/line_params.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <utility>

#include "devices/ascii.h"

namespace qv {

namespace {

constexpr std::array<long, 14> kSpeeds = {75,   110,  150,  300,   600,   1200,  1800,
                                          2400, 4800, 9600, 19200, 38400, 57600, 115200};

// Stick parity with even clear holds the parity bit at 1 (mark), with even
// set at 0 (space).
constexpr std::pair<char, uint8_t> kParityBits[] = {
    {'N', 0},
    {'O', lcr::kParityEnable},
    {'E', lcr::kParityEnable | lcr::kEvenParity},
    {'M', lcr::kParityEnable | lcr::kStickParity},
    {'S', lcr::kParityEnable | lcr::kEvenParity | lcr::kStickParity},
};

struct OptionRule {
  std::string_view name;
  bool takes_number;  // milliseconds or a buffer size may follow
};

// The options a parameter string may carry. Those the host has no use for
// (waits for CTS and DSR, RTS suppression, buffer sizes, ASCII mode) are
// accepted so that strings written for the PC still open.
constexpr std::array<OptionRule, 11> kOptions = {{{"CS", true},
                                                  {"DS", true},
                                                  {"CD", true},
                                                  {"OP", true},
                                                  {"RB", true},
                                                  {"TB", true},
                                                  {"RS", false},
                                                  {"LF", false},
                                                  {"PE", false},
                                                  {"ASC", false},
                                                  {"BIN", false}}};
constexpr size_t kMaxNumberDigits = 6;

bool all_digits(std::string_view s) { return std::all_of(s.begin(), s.end(), is_ascii_digit); }

std::optional<long> number(std::string_view s) {
  if (s.empty() || s.size() > kMaxNumberDigits || !all_digits(s)) return std::nullopt;
  long value = 0;
  std::from_chars(s.data(), s.data() + s.size(), value);
  return value;
}

bool parse_port(std::string_view name, LineParams& p) {
  std::string up = ascii_upper(name);
  if (up == "COM1" || up == "COM2") {
    p.port = up;
    return true;
  }
  if (name.size() < 2 || name.front() != '/') return false;
  p.port = std::string(name);
  return true;
}

const OptionRule* find_option(std::string_view name) {
  for (const auto& rule : kOptions)
    if (rule.name == name) return &rule;
  return nullptr;
}

// "CD", "CD500", "rs": letters, then digits where the option takes a number.
bool parse_option(std::string_view field, LineParams& p) {
  std::string token = ascii_upper(field);
  size_t letters = 0;
  while (letters < token.size() && is_ascii_alpha(token[letters])) ++letters;
  const OptionRule* rule = find_option(std::string_view(token).substr(0, letters));
  std::string_view digits = std::string_view(token).substr(letters);
  if (!rule) return false;
  if (!digits.empty() && (!rule->takes_number || !number(digits) || *number(digits) > 65535))
    return false;
  p.options.push_back(token);
  return true;
}

// The four positional fields after the port; an empty one keeps its default.
bool parse_field(size_t index, std::string_view f, LineParams& p) {
  if (f.empty()) return true;
  switch (index) {
    case 0: {
      auto baud = number(f);
      if (!baud || !is_line_speed(*baud)) return false;
      p.baud = *baud;
      return true;
    }
    case 1: {
      char c = f.size() == 1 ? ascii_upper(f[0]) : 0;
      if (c == 0 || std::string_view("NEOMS").find(c) == std::string_view::npos) return false;
      p.parity = c;
      return true;
    }
    case 2:
      if (f.size() != 1 || f[0] < '5' || f[0] > '8') return false;
      p.data_bits = f[0] - '0';
      return true;
    case 3:
      if (f != "1" && f != "2") return false;
      p.stop_bits = f[0] - '0';
      return true;
    default: return parse_option(f, p);
  }
}

}  // namespace

bool is_line_speed(long baud) {
  return std::find(kSpeeds.begin(), kSpeeds.end(), baud) != kSpeeds.end();
}

// The port runs up to the last colon before the first comma, so device paths
// that hold colons themselves (/dev/serial/by-path/...:1.0-port0) still work.
std::optional<LineParams> parse_line_params(std::string_view text) {
  size_t comma = text.find(',');
  std::string_view head = text.substr(0, comma);
  size_t colon = head.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  LineParams p;
  if (!parse_port(trim_spaces(head.substr(0, colon)), p)) return std::nullopt;

  std::string_view rest = text.substr(colon + 1);
  for (size_t index = 0;; ++index) {
    size_t end = rest.find(',');
    std::string_view field = trim_spaces(rest.substr(0, end));
    // Empty options (",CS,,DS" or a trailing comma) say nothing.
    if (!(index >= 4 && field.empty()) && !parse_field(index, field, p)) return std::nullopt;
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return p;
}

std::optional<long> line_option(const LineParams& params, std::string_view name) {
  for (const std::string& option : params.options) {
    if (!option.starts_with(name)) continue;
    std::string_view digits = std::string_view(option).substr(name.size());
    if (!all_digits(digits)) continue;  // "CS" must not match "CSX"
    return digits.empty() ? 0 : *number(digits);
  }
  return std::nullopt;
}

uint8_t line_control_for(const LineParams& params) {
  uint8_t value = static_cast<uint8_t>((params.data_bits - 5) & lcr::kWordLengthMask);
  if (params.stop_bits == 2) value |= lcr::kTwoStopBits;
  for (const auto& [letter, bits] : kParityBits)
    if (letter == params.parity) value |= bits;
  return value;
}

}  // namespace qv
