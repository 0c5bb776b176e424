/*
 * Lists directories onto the screen and reads the rows back character by character, so layout,
 * folding, scrolling and cursor position are checked as they are shown. The fixture's disk holds
 * eight names that fit the 8.3 form and one that does not; the tests vary the pattern and the
 * place where the listing starts.
 */
#include <gtest/gtest.h>

#include <string>

#include "devices/devices.h"
#include "support/device_failure.h"
#include "support/faulty_file_system.h"

namespace qv {
namespace {

using test::failure_of;

class FileListTest : public ::testing::Test {
 protected:
  FileListTest() {
    dev.files = &disk;
    // longername has ten characters and must stay out of the listings. The mixed case shows that
    // the order ignores case: golf.txt comes after FOXTROT.TXT.
    for (const char* name : {"golf.txt", "ALPHA.TXT", "b.txt", "CHARLIE", "DELTA.DOC", "ECHO.X",
                             "FOXTROT.TXT", "HOTEL.TX", "longername.txt"})
      disk.put(name, "x");
  }

  // The row as shown, without the blanks at its right end.
  std::string row(int r) const {
    std::string text;
    for (int c = 1; c <= 80; ++c) text.push_back(static_cast<char>(screen_char_at(dev, r, c)));
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an
    // empty string.
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  test::FaultyFileSystem disk;
  Devices dev;
};

TEST_F(FileListTest, SixEntriesOfTwelveColumnsToARowThenANewLine) {
  file_list(dev, "*.*");
  // An entry is the base padded to eight and the dot with its extension padded to four. Six
  // entries with a blank between them take 6 * 12 + 5 = 77 of the 80 columns, and a seventh would
  // not fit.
  EXPECT_EQ(row(1),
            "ALPHA   .TXT b       .txt CHARLIE      DELTA   .DOC ECHO    .X   FOXTROT .TXT");
  EXPECT_EQ(row(2), "golf    .txt HOTEL   .TX");
  EXPECT_EQ(row(3), "");
  EXPECT_EQ(cursor_row(dev), 3);
  EXPECT_EQ(cursor_col(dev), 1);
}

TEST_F(FileListTest, AFullRowEndsWithoutAnEmptyLine) {
  for (const char* name : {"HOTEL.TX", "golf.txt"}) disk.remove(name);
  screen_locate(dev, 24, 1);  // the listing scrolls like any text
  file_list(dev, "*.*");
  // The listing began on row 24, so the new line after it scrolled the entries up to row 23.
  EXPECT_EQ(row(23),
            "ALPHA   .TXT b       .txt CHARLIE      DELTA   .DOC ECHO    .X   FOXTROT .TXT");
  EXPECT_EQ(row(24), "");
  EXPECT_EQ(cursor_row(dev), 24);
  EXPECT_EQ(cursor_col(dev), 1);
}

TEST_F(FileListTest, AListingStartedInsideARowFoldsAtTheSameRule) {
  screen_put(dev, std::string(60, '-'));
  file_list(dev, "*.TXT");
  // The first entry fills columns 61 to 72. A second would run from 74 to 85, past column 80, so
  // it moves to the next row.
  EXPECT_EQ(row(1), std::string(60, '-') + "ALPHA   .TXT");
  EXPECT_EQ(row(2), "b       .txt FOXTROT .TXT golf    .txt");
  EXPECT_EQ(cursor_row(dev), 3);
}

TEST_F(FileListTest, PatternsAndDrives) {
  struct Case {
    const char* pattern;
    const char* shown;
  };
  const Case cases[] = {
      {"*.TXT", "ALPHA   .TXT b       .txt FOXTROT .TXT golf    .txt"},
      {"B:", "ALPHA   .TXT b       .txt CHARLIE      DELTA   .DOC ECHO    .X   FOXTROT .TXT"},
      {"CHARLIE", "CHARLIE"},
      {"c*", "CHARLIE"},
      {"*.T?", "HOTEL   .TX"},
  };
  for (const Case& c : cases) {
    screen_clear(dev);
    file_list(dev, c.pattern);
    EXPECT_EQ(row(1), c.shown) << c.pattern;
  }
}

TEST_F(FileListTest, NoMatchIs53AndABadPattern64WithNothingWritten) {
  std::string drive_a = disk.add_drive('A');
  EXPECT_EQ(failure_of([&] { file_list(dev, "*.BAK"); }), 53);
  // Without a wildcard the name must match in full, so CHARLIE is no match for C.
  EXPECT_EQ(failure_of([&] { file_list(dev, "C"); }), 53);
  EXPECT_EQ(failure_of([&] { file_list(dev, "A:*.*"); }), 53);  // an empty drive
  EXPECT_EQ(failure_of([&] { file_list(dev, "NOT/A.PAT"); }), 64);
  disk.add_missing_drive('D');
  EXPECT_EQ(failure_of([&] { file_list(dev, "D:*.*"); }), 71);
  EXPECT_EQ(row(1), "");
  EXPECT_EQ(cursor_col(dev), 1);
}

}  // namespace
}  // namespace qv
