#include "devices/numeric_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

#include "devices/ascii.h"

namespace qv {

namespace {

// The characters of the number at the start of the text, blanks removed,
// in the form from_chars reads but for a leading "+".
std::string number_chars(std::string_view text) {
  std::string out;
  size_t i = 0;
  auto skip = [&] {
    while (i < text.size() && is_ascii_blank(text[i])) ++i;
  };
  auto digits = [&] {
    size_t count = 0;
    for (skip(); i < text.size() && is_ascii_digit(text[i]); skip()) out += text[i++], ++count;
    return count;
  };
  skip();
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) out += text[i++];
  size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    out += text[i++];
    mantissa += digits();
  }
  if (mantissa == 0) return {};
  size_t mark = i, kept = out.size();
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    out += 'E';
    ++i;
    skip();
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) out += text[i++];
    if (digits() == 0) {
      i = mark;
      out.resize(kept);
    }
  }
  return out;
}

// A number too large for a double is an infinity, one too small a zero, as
// strtod made them; from_chars leaves its value alone for either. The order of
// the first significant digit and the exponent together tell which.
double out_of_range(std::string_view chars) {
  size_t mark = chars.find('E');
  long exponent = 0;
  if (mark != std::string_view::npos) {
    for (char c : chars.substr(mark + 1))
      if (is_ascii_digit(c)) exponent = std::min(exponent * 10 + (c - '0'), 100000L);
    if (chars.substr(mark + 1).starts_with('-')) exponent = -exponent;
  }
  std::string_view mantissa = chars.substr(0, mark);
  size_t point = std::min(mantissa.find('.'), mantissa.size());
  size_t first = mantissa.find_first_of("123456789");
  long order =
      first < point ? static_cast<long>(point - first) - 1 : -static_cast<long>(first - point);
  double size = order + exponent >= 0 ? HUGE_VAL : 0.0;
  return chars.front() == '-' ? -size : size;
}

}  // namespace

double numeric_value(std::string_view text) {
  std::string chars = number_chars(text);
  if (chars.empty()) return 0;
  std::string_view digits = chars;
  if (digits.front() == '+') digits.remove_prefix(1);
  double value = 0;
  if (std::from_chars(digits.data(), digits.data() + digits.size(), value).ec ==
      std::errc::result_out_of_range)
    value = out_of_range(digits);
  return std::isnan(value) ? 0 : value;
}

int whole_number(double value) {
  if (std::isnan(value)) return 0;
  if (value <= -32768) return -32768;
  if (value >= 32767) return 32767;
  return static_cast<int>(std::lround(value));
}

int whole_number(std::string_view text) { return whole_number(numeric_value(text)); }

std::string number_text(double value) {
  char text[64];
  std::to_chars_result written;
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15) {
    written = std::to_chars(text, std::end(text), std::fabs(value), std::chars_format::fixed, 0);
  } else {
    written = std::to_chars(text, std::end(text), std::fabs(value), std::chars_format::general, 7);
  }
  // Capitals as "%.7G" wrote them: "1E+20", "INF".
  std::string digits = ascii_upper(std::string_view(text, written.ptr));
  if (digits.rfind("0.", 0) == 0) digits.erase(0, 1);
  return (std::signbit(value) && value != 0 ? "-" : " ") + digits;
}

std::string number_field(double value) { return number_text(value) + " "; }

}  // namespace qv
