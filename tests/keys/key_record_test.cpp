/*
 * Checks the fixed 128-byte record for a function key's text: 126 blank-filled bytes, then a
 * two-byte length with the low byte first, and the reading of that text back.
 */
#include <gtest/gtest.h>

#include "keys/key_file.h"

namespace qv {
namespace {

TEST(KeyRecord, TextIsBlankFilledWithItsLengthLowByteFirst) {
  std::string record = key_record("LOGON\r");
  ASSERT_EQ(record.size(), 128u);
  EXPECT_EQ(record.substr(0, 6), "LOGON\r");
  EXPECT_EQ(record.substr(6, 120), std::string(120, ' '));
  EXPECT_EQ(record[126], 6);
  EXPECT_EQ(record[127], 0);
  EXPECT_EQ(key_record_text(record), "LOGON\r");

  std::string empty = key_record("");
  EXPECT_EQ(empty, std::string(126, ' ') + std::string(2, '\0'));
  EXPECT_EQ(key_record_text(empty), "");

  // The length field must give 126, not 200, for the cut text to read back whole.
  std::string full = key_record(std::string(200, 'k'));
  EXPECT_EQ(key_record_text(full), std::string(126, 'k'));
}

TEST(KeyRecord, HeaderIsTheMarkerAndBlanks) {
  std::string header = key_header_record();
  EXPECT_EQ(header, "INITIALIII" + std::string(118, ' '));
}

// The largest length accepted is 126. 127 is one too many, and two blanks give 32 + 32 * 256 =
// 8224, so both read as empty.
TEST(KeyRecord, ALengthOutOfRangeMeansNoText) {
  auto with_length = [](int low, int high) {
    std::string record(126, 'z');
    record += static_cast<char>(low);
    record += static_cast<char>(high);
    return record;
  };
  EXPECT_EQ(key_record_text(with_length(127, 0)), "");
  EXPECT_EQ(key_record_text(with_length(0xFF, 0xFF)), "");  // -1
  EXPECT_EQ(key_record_text(with_length(' ', ' ')), "");    // the header's length field
  EXPECT_EQ(key_record_text(with_length(126, 0)), std::string(126, 'z'));
  EXPECT_EQ(key_record_text(with_length(3, 0)), "zzz");
  EXPECT_EQ(key_record_text("short"), "");
}

}  // namespace
}  // namespace qv
