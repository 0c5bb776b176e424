/*
 * Checks two helpers of the line settings by table: the UART line control value worked out from
 * parity, data bits and stop bits, and the character replacement done in place on a block of text.
 * Neither needs the program rig, because line_control_value returns its result and
 * apply_strip_pairs changes only the string it is handed.
 */
#include <gtest/gtest.h>

#include "session/line_settings.h"

namespace qv {
namespace {

TEST(LineFormat, EveryCombinationHasItsRegisterValue) {
  struct Case {
    const char* parity;
    const char* data_bits;
    const char* stop_bits;
    int value;
  };
  // The value is a sum of register bits: E,7,1 is 0x02 for seven bits, 0x08 for parity on and 0x10
  // for even, 0x1A together. With eight data bits the parity is dropped, so E,8,1 and N,8,1 both
  // give 0x03. An empty or unknown parity counts as none, and data bits of "9" or "" count as
  // eight.
  const Case cases[] = {
      {"N", "7", "1", 0x02}, {"E", "7", "1", 0x1A}, {"O", "7", "1", 0x0A}, {"M", "7", "1", 0x2A},
      {"S", "7", "1", 0x3A}, {"N", "8", "1", 0x03}, {"E", "8", "1", 0x03}, {"M", "8", "1", 0x03},
      {"N", "5", "1", 0x00}, {"E", "6", "1", 0x19}, {"O", "5", "2", 0x0C}, {"O", "7", "2", 0x0E},
      {"N", "8", "2", 0x07}, {"e", "7", "1", 0x1A}, {"", "7", "1", 0x02},  {"X", "7", "1", 0x02},
      {"E", "9", "1", 0x03}, {"E", "", "1", 0x03},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(line_control_value(c.parity, c.data_bits, c.stop_bits), c.value)
        << c.parity << "," << c.data_bits << "," << c.stop_bits;
  }
}

// The count is passed apart from the pairs, so a case can fill more slots than are in use.
LineSettings with_pairs(std::initializer_list<StripPair> pairs, int count) {
  LineSettings line;
  size_t i = 0;
  for (const StripPair& p : pairs) line.strips[i++] = p;
  line.strip_count = count;
  return line;
}

TEST(StripPairs, PairsApplyInSlotOrderUpToTheCount) {
  struct Case {
    LineSettings line;
    std::string in;
    std::string out;
  };
  // Each pair works on the result of the one before: "AB" becomes "BB" and then "CC", while a
  // count of 1 stops at "BB". A pair does not rescan what it has put in, so x replaced by x comes
  // to an end.
  const Case cases[] = {
      {with_pairs({{'\0', ""}}, 1), std::string("a\0b\0\0c", 6), "abc"},
      {with_pairs({{'x', "x"}}, 1), "xyx", "xyx"},
      {with_pairs({{'\r', ""}}, 1), "A\r\nB", "A\nB"},
      {with_pairs({{'A', "B"}, {'B', "C"}}, 2), "AB", "CC"},
      {with_pairs({{'A', "B"}, {'B', "C"}}, 1), "AB", "BB"},
      {with_pairs({{'A', ""}, {'B', "A"}}, 2), "ABA", "A"},
      {with_pairs({{'a', "b"}}, 0), "aaa", "aaa"},
  };
  for (const Case& c : cases) {
    std::string block = c.in;
    apply_strip_pairs(c.line, block);
    EXPECT_EQ(block, c.out);
  }
}

}  // namespace
}  // namespace qv
