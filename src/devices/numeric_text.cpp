#include "devices/numeric_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qv {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The characters of the number at the start of the text, blanks removed,
// in the form strtod reads.
std::string number_chars(std::string_view text) {
  std::string out;
  size_t i = 0;
  auto skip = [&] {
    while (i < text.size() && is_blank(text[i])) ++i;
  };
  auto digits = [&] {
    size_t count = 0;
    for (skip(); i < text.size() && is_digit(text[i]); skip()) out += text[i++], ++count;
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

}  // namespace

double numeric_value(std::string_view text) {
  std::string chars = number_chars(text);
  if (chars.empty()) return 0;
  double value = std::strtod(chars.c_str(), nullptr);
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
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15) {
    std::snprintf(text, sizeof text, "%.0f", std::fabs(value));
  } else {
    std::snprintf(text, sizeof text, "%.7G", std::fabs(value));
  }
  std::string digits = text;
  if (digits.rfind("0.", 0) == 0) digits.erase(0, 1);
  return (std::signbit(value) && value != 0 ? "-" : " ") + digits;
}

std::string number_field(double value) { return number_text(value) + " "; }

}  // namespace qv
