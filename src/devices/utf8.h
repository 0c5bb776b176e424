#pragma once

// UTF-8 for hosts that send it: a decoder fed one byte at a time (so a
// character may be split across received blocks), the PC character each
// Unicode character is shown as, and typed PC characters as UTF-8.

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

struct Utf8Decoder {
  char32_t code = 0;
  uint8_t need = 0;  // continuation bytes still to come
  uint8_t length = 0;
};

enum class Utf8Step : uint8_t {
  More,      // the byte was taken; the character is not complete yet
  Char,      // a character is complete
  BadAgain,  // the character so far was malformed (a replacement is due) and
             // the byte must be fed again: it starts something new
  Bad,       // the byte itself is malformed; a replacement is due
};

Utf8Step utf8_feed(Utf8Decoder& d, uint8_t byte, char32_t& out);

// How a Unicode character shows on the PC screen: its CP437 code, and the
// columns it takes where the host expects it to (0 for combining marks and
// other characters of no width, 2 for the wide ones of East Asian scripts
// and emoji, shown as the code and a blank).
struct PcGlyph {
  uint8_t code;
  uint8_t width;
};
inline constexpr uint8_t kReplacementGlyph = 0xFE;  // a small square
PcGlyph pc_glyph_for(char32_t u);

// A typed PC character (CP437) as UTF-8; ASCII stays as it is.
std::string cp437_text_to_utf8(std::string_view codes);

}  // namespace qv
