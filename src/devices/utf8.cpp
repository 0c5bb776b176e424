#include "devices/utf8.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "devices/cp437.h"

namespace qv {

namespace {

struct Range {
  char32_t first, last;
};

// Characters that take no column of their own: combining marks, joiners and
// marks of direction, variation selectors, the C1 controls.
constexpr Range kZeroWidth[] = {
    {0x0080, 0x009F}, {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD},
    {0x0610, 0x061A}, {0x064B, 0x065F}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF},
    {0x200B, 0x200F}, {0x2028, 0x202E}, {0x2060, 0x2064}, {0x20D0, 0x20FF},
    {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF}, {0xE0100, 0xE01EF},
};

// East Asian wide and full-width characters, and the emoji shown two wide.
constexpr Range kWide[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},
    {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},
    {0xA000, 0xA4CF},   {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},
    {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},
    {0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF}, {0x1F900, 0x1F9FF}, {0x20000, 0x3FFFD},
};

// Characters the PC has no glyph for, shown as the one that looks most
// alike: typographic quotes and dashes, the rounded and heavy box corners
// and lines that Linux programs draw with.
constexpr std::pair<char32_t, uint8_t> kLookalikes[] = {
    {0x2010, '-'},  {0x2011, '-'},  {0x2012, '-'},  {0x2013, '-'},  {0x2014, '-'},  {0x2018, '\''},
    {0x2019, '\''}, {0x201A, ','},  {0x201C, '"'},  {0x201D, '"'},  {0x2026, '.'},  {0x2212, '-'},
    {0x2501, 0xC4}, {0x2503, 0xB3}, {0x250F, 0xDA}, {0x2513, 0xBF}, {0x2517, 0xC0}, {0x251B, 0xD9},
    {0x2523, 0xC3}, {0x252B, 0xB4}, {0x2533, 0xC2}, {0x253B, 0xC1}, {0x254B, 0xC5}, {0x256D, 0xDA},
    {0x256E, 0xBF}, {0x256F, 0xD9}, {0x2570, 0xC0}, {0x2714, 0xFB},
};

template <size_t N>
bool in(const Range (&ranges)[N], char32_t u) {
  return std::any_of(std::begin(ranges), std::end(ranges),
                     [u](const Range& r) { return r.first <= u && u <= r.last; });
}

// The smallest code each length may carry: anything less is an overlong form.
constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};

Utf8Step start(Utf8Decoder& d, uint8_t byte, char32_t& out) {
  if (byte < 0x80) {
    out = byte;
    return Utf8Step::Char;
  }
  if (byte >= 0xC2 && byte <= 0xDF) {
    d = {static_cast<char32_t>(byte & 0x1F), 1, 2};
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    d = {static_cast<char32_t>(byte & 0x0F), 2, 3};
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    d = {static_cast<char32_t>(byte & 0x07), 3, 4};
  } else {
    return Utf8Step::Bad;  // a continuation byte alone, C0, C1, F5-FF
  }
  return Utf8Step::More;
}

}  // namespace

Utf8Step utf8_feed(Utf8Decoder& d, uint8_t byte, char32_t& out) {
  if (d.need == 0) return start(d, byte, out);
  if ((byte & 0xC0) != 0x80) {
    d = {};
    return Utf8Step::BadAgain;
  }
  d.code = (d.code << 6) | (byte & 0x3F);
  if (--d.need > 0) return Utf8Step::More;
  out = d.code;
  bool valid = out >= kLeast[d.length] && out <= 0x10FFFF && !(out >= 0xD800 && out <= 0xDFFF);
  d = {};
  return valid ? Utf8Step::Char : Utf8Step::Bad;
}

PcGlyph pc_glyph_for(char32_t u) {
  if (u < 0x80) return {static_cast<uint8_t>(u), 1};
  if (in(kZeroWidth, u)) return {0, 0};
  const uint8_t width = in(kWide, u) ? 2 : 1;
  int code = cp437_from_unicode(u);
  if (code >= 0) return {static_cast<uint8_t>(code), width};
  for (const auto& [from, to] : kLookalikes)
    if (from == u) return {to, width};
  return {kReplacementGlyph, width};
}

std::string cp437_text_to_utf8(std::string_view codes) {
  std::string out;
  out.reserve(codes.size());
  for (char c : codes) {
    if (static_cast<uint8_t>(c) < 0x80)
      out += c;
    else
      out += cp437_utf8(static_cast<uint8_t>(c));
  }
  return out;
}

}  // namespace qv
