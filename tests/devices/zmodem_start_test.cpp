#include "devices/zmodem_start.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

// What sz sends first: "rz", CR, and its ZRQINIT.
const std::string kZrqinit =
    "**\x18"
    "B00000000000000\r\x8a\x11";

size_t scan_once(std::string_view text) {
  ZmodemStartScan s;
  return find_zmodem_start(s, text);
}

TEST(ZmodemStart, FoundWhereItBegins) {
  EXPECT_EQ(scan_once(kZrqinit), 0u);
  EXPECT_EQ(scan_once("rz\r" + kZrqinit), 3u);
  EXPECT_EQ(scan_once("*" + kZrqinit), 1u);
  EXPECT_EQ(scan_once("a***"
                      "\x18"
                      "B00000000000000"),
            2u);
  // Upper-case digits as some senders write them.
  EXPECT_EQ(scan_once("x**\x18"
                      "B00000000000000"),
            1u);
}

TEST(ZmodemStart, NearMissesAreText) {
  const std::vector<std::string> texts = {
      "** bold **",
      "**\x18"
      "B",
      "**\x18"
      "B0100000023be50\r\x8a",  // a receiver's ZRINIT
      "**\x18"
      "B00000000000001",  // a check that does not hold
      "**\x18"
      "A00000000000000",  // a binary header
      "*\x18"
      "B00000000000000",  // one star
      "**\x18"
      "B0000000g000000",
  };
  for (const std::string& t : texts) EXPECT_EQ(scan_once(t), std::string_view::npos) << t;
}

// However the text arrives, the opening is found in the piece that
// completes it, at its place there or at 0 when it began before.
TEST(ZmodemStart, CutAtEveryPlace) {
  const std::string text = "login ok\r\n$ sz x\r\nrz\r" + kZrqinit + "more";
  const size_t at = text.find("**");
  for (size_t cut = 1; cut < text.size(); ++cut) {
    ZmodemStartScan s;
    size_t first = find_zmodem_start(s, std::string_view(text).substr(0, cut));
    size_t end_of_header = at + 18;  // the stars to the last digit
    if (cut >= end_of_header) {
      EXPECT_EQ(first, at) << cut;
      continue;
    }
    EXPECT_EQ(first, std::string_view::npos) << cut;
    size_t second = find_zmodem_start(s, std::string_view(text).substr(cut));
    EXPECT_EQ(second, cut <= at ? at - cut : 0u) << cut;
  }
}

TEST(ZmodemStart, StartsAfreshAfterAFind) {
  ZmodemStartScan s;
  EXPECT_EQ(find_zmodem_start(s, kZrqinit), 0u);
  EXPECT_EQ(find_zmodem_start(s, "no more"), std::string_view::npos);
  EXPECT_EQ(find_zmodem_start(s, "x" + kZrqinit), 1u);
}

}  // namespace
}  // namespace qv
