#include "dialing/directory_file.h"

#include <gtest/gtest.h>

#include <string>

#include "core/channels.h"
#include "devices/devices.h"
#include "support/program_rig.h"

namespace qv {
namespace {

std::string blanks(size_t n) { return std::string(n, ' '); }
std::string nul2() { return std::string(2, '\0'); }

// The bytes of the three kinds of record the program writes, spelt out field
// by field: name, number, its length, speed, five letters, strip count,
// strip string, pacing, its length, the unused tail.
const std::string kMarkerBytes = "INITIALIII" + blanks(14) + blanks(36) + nul2() + blanks(4) +
                                 blanks(5) + nul2() + blanks(26) + blanks(3) + nul2() + blanks(24);
const std::string kAtdtBytes = blanks(24) + blanks(32) + "ATDT" + std::string("\x04\x00", 2) +
                               blanks(4) + blanks(5) + nul2() + blanks(26) + blanks(3) + nul2() +
                               blanks(24);
const std::string kEmptyHeaderBytes = blanks(24) + blanks(36) + nul2() + blanks(4) + blanks(5) +
                                      nul2() + blanks(26) + blanks(3) + nul2() + blanks(24);
const std::string kEmptyEntryBytes = std::string(24, '-') + blanks(22) + "- --- --- ----" +
                                     std::string("\x0e\x00", 2) + " 300" + "E71NN" + nul2() +
                                     std::string(26, '/') + blanks(3) + nul2() + blanks(24);

TEST(DirectoryRecord, TheRecordsTheProgramWritesByteForByte) {
  ASSERT_EQ(kEmptyEntryBytes.size(), 128u);
  EXPECT_EQ(encode_record(marker_record()), kMarkerBytes);
  EXPECT_EQ(encode_record(header_record("ATDT")), kAtdtBytes);
  EXPECT_EQ(encode_record(header_record("")), kEmptyHeaderBytes);
  EXPECT_EQ(encode_record(empty_entry()), kEmptyEntryBytes);
}

// A revised entry: the integers little-endian, a negative one in two's
// complement, the texts aligned as the layout says.
TEST(DirectoryRecord, AFilledEntryByteForByteAndBack) {
  DirectoryRecord r = empty_entry();
  r.name = left_field("Local BBS", kNameWidth);
  set_number(r, " 555-1234 ");
  r.speed = right_field("1200", kSpeedWidth);
  r.parity = 'N';
  r.data_bits = '8';
  r.echo = 'Y';
  r.strip_count = 2;
  r.strips = left_field("013/000/010/000/", kStripsWidth);
  r.pacing = left_field(">", kPacingWidth);
  r.pacing_length = -2;
  const std::string bytes = "Local BBS" + blanks(15) + blanks(26) + " 555-1234 " +
                            std::string("\x0a\x00", 2) + "1200" + "N81YN" +
                            std::string("\x02\x00", 2) + "013/000/010/000/" + blanks(10) + ">  " +
                            std::string("\xfe\xff", 2) + blanks(24);
  EXPECT_EQ(encode_record(r), bytes);
  EXPECT_EQ(decode_record(bytes), r);
  EXPECT_EQ(significant_number(r), " 555-1234 ") << "the blanks typed are kept";
}

struct NumberCase {
  int length;
  const char* field_end;  // the right end of the 36-character field
  const char* significant;
};

// The length says how much of the field counts; a damaged length is kept
// to the field.
TEST(DirectoryRecord, TheSignificantNumberIsTheRightEndOfTheField) {
  const NumberCase cases[] = {
      {4, "xx5551", "5551"}, {0, "5551", ""}, {-3, "5551", ""}, {1, "5551", "1"}};
  for (const NumberCase& c : cases) {
    DirectoryRecord r;
    r.number = right_field(c.field_end, kNumberWidth);
    r.number_length = c.length;
    EXPECT_EQ(significant_number(r), c.significant) << c.length;
  }
  DirectoryRecord whole;
  whole.number = std::string(36, '9');
  whole.number_length = 500;
  EXPECT_EQ(significant_number(whole), std::string(36, '9'));
}

// Too long a text keeps its first characters, as every field does.
TEST(DirectoryRecord, LongTextsAreCutKeepingTheirStart) {
  DirectoryRecord r;
  set_number(r, std::string(30, 'a') + "bbbbbbcccc");
  EXPECT_EQ(r.number, std::string(30, 'a') + "bbbbbb");
  EXPECT_EQ(r.number_length, 36);
  EXPECT_EQ(left_field("abcdef", 3), "abc");
  EXPECT_EQ(right_field("abcdef", 3), "abc");
  EXPECT_EQ(right_field("ab", 4), "  ab");
}

// A short read (past the end of the file gives NULs) still gives a record
// of full-width fields.
TEST(DirectoryRecord, ShortBytesDecodeAsNuls) {
  DirectoryRecord r = decode_record("INITIALIII");
  EXPECT_TRUE(has_marker(r));
  EXPECT_EQ(r.name.size(), kNameWidth);
  EXPECT_EQ(r.number, std::string(36, '\0'));
  EXPECT_EQ(r.number_length, 0);
  EXPECT_FALSE(has_marker(decode_record("INITIALII")));
  EXPECT_FALSE(has_marker(decode_record(" INITIALIII")));
}

TEST(DirectoryRecord, PacingAndStripCountsAreKeptInRange) {
  DirectoryRecord r;
  r.pacing = "abc";
  for (auto [length, kept] : {std::pair{0, ""}, {2, "ab"}, {9, "abc"}, {-1, ""}}) {
    r.pacing_length = length;
    EXPECT_EQ(significant_pacing(r), kept) << length;
  }
  for (auto [count, groups] : {std::pair{0, 0}, {3, 3}, {7, 3}, {-4, 0}}) {
    r.strip_count = count;
    EXPECT_EQ(strip_groups(r), groups) << count;
  }
}

class DirectoryFile : public ::testing::Test, public test::ProgramRig {};

// Clearing writes the marker, the headers from the texts in memory (an empty
// modem command put back as ATDT) and the entries asked for, nothing else.
TEST_F(DirectoryFile, ClearingWritesMarkerHeadersAndTheEntriesAsked) {
  std::string before = kMarkerBytes;
  for (int n = 2; n <= 64; ++n) before += std::string(128, static_cast<char>('A' + n % 20));
  disk.put("quorvin.dir", before);
  s.dialing.plus_prefix = "9,";
  open_directory_file(s);
  clear_entries(s, 3, 4);
  close_directory_file(s);
  std::string after = disk.get("quorvin.dir");
  ASSERT_EQ(after.size(), 64u * 128);
  EXPECT_EQ(s.dialing.modem_command, "ATDT");
  EXPECT_EQ(after.substr(0, 128), kMarkerBytes);
  EXPECT_EQ(after.substr(128, 128), kAtdtBytes);
  EXPECT_EQ(after.substr(256, 128), blanks(24) + blanks(34) + "9," + std::string("\x02\x00", 2) +
                                        blanks(9) + nul2() + blanks(29) + nul2() + blanks(24));
  EXPECT_EQ(after.substr(384, 128), kEmptyHeaderBytes);
  EXPECT_EQ(after.substr(128 * 4, 256), before.substr(128 * 4, 256)) << "entries 1-2 untouched";
  EXPECT_EQ(after.substr(128 * 6, 256), kEmptyEntryBytes + kEmptyEntryBytes);
  EXPECT_EQ(after.substr(128 * 8), before.substr(128 * 8)) << "entries 5-60 untouched";
  EXPECT_FALSE(file_is_open(dev, kDirectoryChannel));
}

TEST_F(DirectoryFile, AFirstEntryPastTheLastClearsOnlyTheHeaders) {
  open_directory_file(s);
  clear_entries(s, 61, 60);
  close_directory_file(s);
  EXPECT_EQ(disk.get("quorvin.dir"),
            kMarkerBytes + kAtdtBytes + kEmptyHeaderBytes + kEmptyHeaderBytes);
}

}  // namespace
}  // namespace qv
