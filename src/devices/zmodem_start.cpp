#include "devices/zmodem_start.h"

#include <cstring>
#include <string_view>

#include "devices/crc.h"

namespace qv {

namespace {

constexpr std::string_view kOpening =
    "**\x18"
    "B00";
constexpr size_t kDigits = 12;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The four bytes of the header and its check, as the digits give them.
bool check_holds(const uint8_t* digits) {
  char covered[5] = {0};
  for (size_t i = 0; i < 4; ++i)
    covered[i + 1] = static_cast<char>(hex_value(static_cast<char>(digits[2 * i])) << 4 |
                                       hex_value(static_cast<char>(digits[2 * i + 1])));
  int crc = 0;
  for (size_t i = 8; i < kDigits; ++i) crc = crc << 4 | hex_value(static_cast<char>(digits[i]));
  return crc16(std::string_view(covered, sizeof covered)) == crc;
}

// The state after a character that breaks the opening: stars may start it
// again ("***" is still two stars).
uint8_t restart(const ZmodemStartScan& s, char c) {
  if (c != '*') return 0;
  return s.matched >= 1 && s.matched <= 2 ? 2 : 1;
}

}  // namespace

size_t find_zmodem_start(ZmodemStartScan& s, std::string_view bytes) {
  size_t start = 0;  // where the opening now being matched began in bytes
  for (size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (s.matched == 0) {
      // Most text holds no star at all: skip to the next one.
      const void* star = std::memchr(bytes.data() + i, '*', bytes.size() - i);
      if (!star) return std::string_view::npos;
      i = static_cast<size_t>(static_cast<const char*>(star) - bytes.data());
      c = '*';
    }
    if (s.matched < kOpening.size()) {
      if (c == kOpening[s.matched]) {
        if (s.matched == 0) start = i;
        ++s.matched;
      } else {
        s.matched = restart(s, c);
        // "***": the opening now begins at the star before this one.
        if (s.matched == 2) start = i > 0 ? i - 1 : 0;
        if (s.matched == 1) start = i;
      }
      continue;
    }
    if (hex_value(c) < 0) {
      s.matched = restart(s, c);
      if (s.matched == 1) start = i;
      continue;
    }
    s.digits[s.matched - kOpening.size()] = static_cast<uint8_t>(c);
    if (++s.matched < kOpening.size() + kDigits) continue;
    bool found = check_holds(s.digits);
    s.matched = 0;
    if (found) return start;
  }
  return std::string_view::npos;
}

}  // namespace qv
