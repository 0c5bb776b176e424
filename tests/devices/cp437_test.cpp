/*
 * Checks the table that turns the 256 screen codes into Unicode, its reverse lookup, and the
 * conversions of codes and strings to UTF-8. One test pins chosen glyphs, one sweeps the whole
 * table for its general properties, and one looks at encoded text.
 */
#include "devices/cp437.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <set>

namespace qv {
namespace {

TEST(Cp437, KnownCodesMapToTheirGlyphs) {
  const std::pair<int, char32_t> known[] = {
      {1, 0x263A},   {2, 0x263B},   {3, 0x2665},   {7, 0x2022},   {8, 0x25D8},   {13, 0x266A},
      {16, 0x25BA},  {17, 0x25C4},  {27, 0x2190},  {31, 0x25BC},  {32, U' '},    {65, U'A'},
      {126, U'~'},   {127, 0x2302}, {128, 0x00C7}, {158, 0x20A7}, {176, 0x2591}, {179, 0x2502},
      {196, 0x2500}, {201, 0x2554}, {217, 0x2518}, {218, 0x250C}, {219, 0x2588}, {224, 0x03B1},
      {225, 0x00DF}, {227, 0x03C0}, {230, 0x00B5}, {254, 0x25A0}, {255, 0x00A0},
  };
  for (auto [code, u] : known) EXPECT_EQ(uint32_t{kCp437[code]}, uint32_t{u}) << "code " << code;
}

TEST(Cp437, All256CodesAreDistinctPrintableAndReversible) {
  // iswprint judges by the current locale, and the plain C locale would turn down glyphs beyond
  // ASCII.
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  std::set<char32_t> seen;
  for (int code = 0; code < 256; ++code) {
    char32_t u = kCp437[code];
    EXPECT_TRUE(seen.insert(u).second)
        << "code " << code << " repeats U+" << std::hex << uint32_t{u};
    EXPECT_TRUE(std::iswprint(static_cast<wint_t>(u))) << "code " << code;
    EXPECT_EQ(cp437_from_unicode(u), code);
  }
  EXPECT_EQ(cp437_from_unicode(0x20AC), -1);  // the euro sign is not in the set
  EXPECT_EQ(cp437_from_unicode(0), -1);
  std::setlocale(LC_CTYPE, "C");
}

TEST(Cp437, TextBecomesUtf8) {
  EXPECT_EQ(cp437_to_utf8("A\x01\xc4\xdb\x7f"), "A\u263A\u2500\u2588\u2302");
  EXPECT_EQ(cp437_utf8(0x9c), "\u00A3");
  // The length is given because a NUL would otherwise end the literal. Code 0 becomes a figure
  // space, which keeps it apart from code 32.
  EXPECT_EQ(cp437_to_utf8(std::string_view("\0", 1)), "\u2007");
}

}  // namespace
}  // namespace qv
