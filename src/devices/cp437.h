#pragma once

// The IBM PC character set (code page 437) in Unicode, for drawing the screen
// in a UTF-8 terminal and for reading such a terminal's output back.

#include <array>
#include <string>
#include <string_view>

namespace qv {

// The glyph of each of the 256 codes. The control codes are their PC glyphs
// (1 is U+263A, 127 is U+2302); code 0, blank on the PC, is U+2007 FIGURE
// SPACE so that every code keeps a glyph of its own.
extern const std::array<char32_t, 256> kCp437;

// The code whose glyph is u, or -1 when the character set has none.
int cp437_from_unicode(char32_t u);

// UTF-8 of one code's glyph, and of a whole text of codes.
std::string cp437_utf8(unsigned char code);
std::string cp437_to_utf8(std::string_view text);

}  // namespace qv
