/*
 * Gives dos_name_for, shown_name and numbered_name the kinds of file name a remote might send and
 * compares the exact text that comes back. Kept names also go through parse_dos_name, so a mapping
 * has to yield a name that parses as well as the expected characters.
 */
#include "transfer/remote_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/dos_names.h"

namespace qv {
namespace {

TEST(RemoteNames, TheLastPartMappedOntoAName) {
  struct Case {
    std::string remote, kept;
  };
  // In archive.tar.gz the last dot starts the extension; the rest becomes ARCHIVE_TAR and is cut
  // to eight characters, ARCHIVE_. A colon does not separate parts, so C:x.com keeps its C and
  // cannot choose a drive.
  const std::vector<Case> cases = {
      {"notes.txt", "NOTES.TXT"},
      {"NOTES.TXT", "NOTES.TXT"},
      {"/home/u/report-2024.pdf", "REPORT-2.PDF"},
      {"../../etc/passwd", "PASSWD"},
      {"..\\..\\AUTOEXEC.BAT", "AUTOEXEC.BAT"},
      {"C:\\DOS\\x.com", "X.COM"},
      {"C:x.com", "C_X.COM"},
      {"archive.tar.gz", "ARCHIVE_.GZ"},
      {".bashrc", "BASHRC"},
      {"..", "NONAME"},
      {"/", "NONAME"},
      {"", "NONAME"},
      {"a b\tc.t x", "A_B_C.T_X"},
      {std::string("bad\0name", 8), "BAD_NAME"},
      {"\x01\x1b[2J.\xff\xfe", "___2J.__"},
      {"what?*.<>|", "WHAT__.___"},
      {"trailing.", "TRAILING"},
      {std::string(300, 'x') + ".dat", "XXXXXXXX.DAT"},
      {"x." + std::string(300, 'y'), "X.YYY"},
  };
  for (const Case& c : cases) {
    std::string kept = dos_name_for(c.remote);
    EXPECT_EQ(kept, c.kept) << testing::PrintToString(c.remote);
    DosName parsed;
    EXPECT_TRUE(parse_dos_name(kept, parsed)) << kept;
    EXPECT_EQ(parsed.drive, 0);
  }
}

TEST(RemoteNames, TheScreenShowsNoControlsAndNoEndlessName) {
  EXPECT_EQ(shown_name("report.txt"), "report.txt");
  EXPECT_EQ(shown_name("a\x1b[2J\r\n\x07\x7f.txt"), "a?[2J????.txt");
  EXPECT_EQ(shown_name(std::string(300, 'x')), std::string(40, 'x') + "...");
}

TEST(RemoteNames, NumberedNamesKeepEightCharacters) {
  EXPECT_EQ(numbered_name("REPORT.TXT", 1), "REPORT1.TXT");
  // The digits replace the last letters of the stem: 12 leaves room for six letters of LONGNAME,
  // 99999999 for none of ABCDEFGH.
  EXPECT_EQ(numbered_name("LONGNAME.TXT", 12), "LONGNA12.TXT");
  EXPECT_EQ(numbered_name("X", 7), "X7");
  EXPECT_EQ(numbered_name("ABCDEFGH", 99999999), "99999999");
  DosName parsed;
  EXPECT_TRUE(parse_dos_name(numbered_name("ABCDEFGH.XYZ", 123456789), parsed));
}

}  // namespace
}  // namespace qv
