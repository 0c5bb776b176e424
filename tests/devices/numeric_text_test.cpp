/*
 * Checks the conversion between text and numbers in both directions: reading the number at the
 * start of a text, rounding it into 16 bits, and printing numbers in BASIC's style.
 */
#include "devices/numeric_text.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(NumericText, TakesTheNumberAtTheStartOfTheText) {
  struct Case {
    const char* text;
    double value;
  };
  // Blanks are skipped even inside a number, so "1 2" is 12. D works like E as exponent mark, and
  // an exponent without digits is dropped: "1e+" is 1.
  const Case cases[] = {
      {"", 0},        {"abc", 0},        {"-", 0},     {".", 0},    {"  12", 12},
      {"12abc", 12},  {"-3.5", -3.5},    {"+7", 7},    {".5", 0.5}, {"1e3", 1000},
      {"1E", 1},      {"1e+", 1},        {"2D2", 200}, {"1 2", 12}, {" - 4", -4},
      {"300,E", 300}, {"1.5e-1x", 0.15}, {"e5", 0},    {"\t9", 9},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(numeric_value(c.text), c.value) << '"' << c.text << '"';
}

TEST(NumericText, WholeNumbersAreRoundedAndLimitedTo16Bits) {
  struct Case {
    const char* text;
    int value;
  };
  // Halves round away from zero, and values out of range stop at the nearest limit.
  const Case cases[] = {
      {"2.5", 3},       {"-2.5", -3},       {"2.4", 2},      {"32767", 32767},   {"32768", 32767},
      {"99999", 32767}, {"-99999", -32768}, {"1e30", 32767}, {"-1e300", -32768}, {"x", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(whole_number(std::string_view(c.text)), c.value) << c.text;
}

TEST(NumericText, NumbersCarryASignPlaceAndFieldsATrailingBlank) {
  EXPECT_EQ(number_text(5), " 5");
  EXPECT_EQ(number_text(-5), "-5");
  EXPECT_EQ(number_text(0), " 0");
  EXPECT_EQ(number_text(54), " 54");
  EXPECT_EQ(number_text(0.5), " .5");
  EXPECT_EQ(number_text(-0.25), "-.25");
  EXPECT_EQ(number_text(1.25), " 1.25");
  // A fraction is rounded to seven digits, while the whole number 123456789 below keeps all nine.
  EXPECT_EQ(number_text(1234567.5), " 1234568");
  EXPECT_EQ(number_text(1.0 / 3), " .3333333");
  EXPECT_EQ(number_text(123456789), " 123456789");
  EXPECT_EQ(number_field(5), " 5 ");
  EXPECT_EQ(number_field(-12), "-12 ");
}

}  // namespace
}  // namespace qv
