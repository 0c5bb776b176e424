#pragma once

// Letters, digits, blanks and case in ASCII terms, whatever the locale:
// <cctype> follows the user's locale (in tr_TR "i" is not the lower case of
// "I"), and what the program reads and writes (DOS names, the defaults file,
// line strings, AT commands, numbers) must mean the same everywhere. Bytes
// outside ASCII are never letters, digits or blanks and keep their case.

#include <algorithm>
#include <string>
#include <string_view>

namespace qv {

constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_upper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool is_ascii_lower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool is_ascii_alpha(char c) { return is_ascii_upper(c) || is_ascii_lower(c); }
constexpr bool is_ascii_alnum(char c) { return is_ascii_alpha(c) || is_ascii_digit(c); }
constexpr bool is_ascii_xdigit(char c) {
  return is_ascii_digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
// Space, tab, line feed, vertical tab, form feed and carriage return: the C
// locale's white space.
constexpr bool is_ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
// A space or a tab.
constexpr bool is_ascii_blank(char c) { return c == ' ' || c == '\t'; }

constexpr char ascii_upper(char c) { return is_ascii_lower(c) ? static_cast<char>(c - 32) : c; }
constexpr char ascii_lower(char c) { return is_ascii_upper(c) ? static_cast<char>(c + 32) : c; }

inline std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_upper(c);
  return out;
}
inline std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

// Compared as their upper-case spellings: below 0, 0 or above 0 as a comes
// before b, is the same text or comes after it.
constexpr int ascii_compare_ignoring_case(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    auto x = static_cast<unsigned char>(ascii_upper(a[i]));
    auto y = static_cast<unsigned char>(ascii_upper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}
constexpr bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ascii_compare_ignoring_case(a, b) == 0;
}

// The text without the white space (is_ascii_space) at either end.
constexpr std::string_view trim_ascii_space(std::string_view text) {
  while (!text.empty() && is_ascii_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_ascii_space(text.back())) text.remove_suffix(1);
  return text;
}
// The text without the spaces at either end (tabs and line ends are kept).
constexpr std::string_view trim_spaces(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace qv
