/*
 * Drives the dialing directory through its keyboard prompts and checks what the user sees and what
 * reaches the disk. session() presses Alt-D, types one group of keys per prompt, and stores the
 * screen, colours and cursor as they stood before that group, so shots[i] answers to group i.
 * Tests that need special records first call fresh_file(), which runs a whole session to create
 * the file, then patch it with put_entry() or put_header() and run a second session. That second
 * session replaces the shots but adds to the beeps already counted.
 */
#include "dialing/dialing_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "core/channels.h"
#include "dialing/directory_rig.h"

namespace qv {
namespace {

// The text starts right after the opening parenthesis, so it begins with screen row 1. Entry n of
// a page stands on row 4 + n: entry 1 on row 5, entry 15 on row 19.
const char* const kFreshPage =
    R"(===DIALING DIRECTORY  1 ===   Modem dialing command = ATDT
                           Long distance service +# =
                                                 -# =
   Name                             Phone #   Comm Param  Echo Mesg Strip Pace
 1-------------------------  - --- --- ----    300-E-7-1    N    N    N     N
 2-------------------------  - --- --- ----    300-E-7-1    N    N    N     N
 3-------------------------  - --- --- ----    300-E-7-1    N    N    N     N
 4-------------------------  - --- --- ----    300-E-7-1    N    N    N     N
 5-------------------------  - --- --- ----    300-E-7-1    N    N    N     N
 6-------------------------  - --- --- ----    300-E-7-1    N    N    N     N
 7-------------------------  - --- --- ----    300-E-7-1    N    N    N     N
 8-------------------------  - --- --- ----    300-E-7-1    N    N    N     N
 9-------------------------  - --- --- ----    300-E-7-1    N    N    N     N
10-------------------------  - --- --- ----    300-E-7-1    N    N    N     N
11-------------------------  - --- --- ----    300-E-7-1    N    N    N     N
12-------------------------  - --- --- ----    300-E-7-1    N    N    N     N
13-------------------------  - --- --- ----    300-E-7-1    N    N    N     N
14-------------------------  - --- --- ----    300-E-7-1    N    N    N     N
15-------------------------  - --- --- ----    300-E-7-1    N    N    N     N

Dial entry #:             | or...     Enter: R to revise or add to directory
                                             M for manual dialing
                                         F / B to page through directory
                                             X to exit to terminal
                          | For long distance service, precede entry # with +/-
)";

std::string blanks(size_t n) { return std::string(n, ' '); }
// The length is given because a plain "\0\0" literal would convert to an empty string.
std::string nul2() { return std::string(2, '\0'); }

// The four leading records and a free entry as the file holds them.
const std::string kFreshHead = "INITIALIII" + blanks(14 + 36) + nul2() + blanks(9) + nul2() +
                               blanks(29) + nul2() + blanks(24) + blanks(56) + "ATDT" +
                               std::string("\x04\x00", 2) + blanks(9) + nul2() + blanks(29) +
                               nul2() + blanks(24) + blanks(60) + nul2() + blanks(9) + nul2() +
                               blanks(29) + nul2() + blanks(24) + blanks(60) + nul2() + blanks(9) +
                               nul2() + blanks(29) + nul2() + blanks(24);
// Adds up to one 128-byte record: 24 + 36 + 2 + 4 + 5 + 2 + 26 + 3 + 2 + 24. The 0e 00 pair is the
// number's length, low byte first: "- --- --- ----" has 14 characters.
const std::string kFreeEntry = std::string(24, '-') + blanks(22) + "- --- --- ----" +
                               std::string("\x0e\x00", 2) + " 300E71NN" + nul2() +
                               std::string(26, '/') + blanks(3) + nul2() + blanks(24);

// Four leading records and 60 entries make 64 records, or 8192 bytes.
std::string fresh_file_bytes() {
  std::string bytes = kFreshHead;
  for (int n = 1; n <= 60; ++n) bytes += kFreeEntry;
  return bytes;
}

class Directory : public ::testing::Test, public test::DirectoryRig {
 protected:
  void SetUp() override { start_terminal(); }

  // The first 27 characters end with the closing "===", so the modem command further along the row
  // plays no part in comparisons.
  std::string page_heading(size_t shot) const { return shot_rows(shot, 1, 1).substr(0, 27); }
  // Row 5 holds the page's first entry; three characters take in the two-column number and its
  // dash, such as "16-".
  std::string first_entry(size_t shot) const { return shot_rows(shot, 5, 5).substr(0, 3); }
};

// ---- Opening and the page ----------------------------------------------------

TEST_F(Directory, NoFileCreatesAllRecordsAndShowsPageOne) {
  session({"X\r"});
  // Fatal on purpose: the lines below index element 0, which must exist.
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0], kFreshPage);
  EXPECT_EQ(file(), fresh_file_bytes());
  // "Dial entry #:" fills columns 1-13 of row 21, so typing starts in column 14.
  EXPECT_EQ(cursors[0], std::make_pair(21, 14));
  EXPECT_TRUE(models[0].cursor_visible);
  EXPECT_EQ(sound.beeps(), 1) << "the directory opens with a beep";
}

TEST_F(Directory, TheColumnHeadsAreReversedAndTheEntriesNormal) {
  session({"X\r"});
  // Gives foreground/background as text, so a failure prints both numbers.
  auto colours = [this](int r, int c) {
    return std::to_string(shot_cell(0, r, c).fg) + "/" + std::to_string(shot_cell(0, r, c).bg);
  };
  EXPECT_EQ(colours(4, 1), "0/7");
  EXPECT_EQ(colours(4, 79), "0/7");
  // The reversed band ends at column 79; the last cell of the row keeps the normal colours.
  EXPECT_EQ(colours(4, 80), "7/0");
  EXPECT_EQ(colours(5, 1), "7/0");
  EXPECT_EQ(colours(21, 1), "7/0");
}

TEST_F(Directory, AFileOfAnotherKindIsKeptAsideAndWrittenAnew) {
  // Longer than the 8192 bytes of a fresh file, so that 808 old bytes would remain if the new
  // records were merely written over it.
  std::string other = std::string(9000, 'Q');
  disk.put("quorvin.dir", other);
  session({"X\r"});
  EXPECT_EQ(file(), fresh_file_bytes()) << "nothing of the old file left past record 64";
  EXPECT_EQ(disk.get("quorvin.dir.old"), other);
  EXPECT_EQ(shots[0], kFreshPage);
}

TEST_F(Directory, AnEmptyFileIsWrittenAnewWithNothingKept) {
  // The file exists but has no bytes, unlike the first test, where there is no file.
  disk.put("quorvin.dir", "");
  session({"X\r"});
  EXPECT_EQ(file(), fresh_file_bytes());
  EXPECT_FALSE(disk.exists("quorvin.dir.old"));
}

// A file cut short: what is past its end reads as free entries, and a
// record cut in two keeps the part it has.
TEST_F(Directory, AFileCutShortShowsFreeEntriesPastItsEndAndKeepsWhatItHas) {
  fresh_file();
  DirectoryRecord whole = empty_entry();
  whole.name = left_field("Whole BBS", kNameWidth);
  set_number(whole, "555-0101");
  whole.speed = "2400";
  put_entry(5, whole);
  DirectoryRecord half = whole;
  half.name = left_field("Half kept", kNameWidth);
  put_entry(7, half);
  // Entry 7 is record 11, so the cut falls at 128 * 10 + 24 = 1304 bytes: ten whole records and
  // just the name field of the eleventh.
  disk.put("quorvin.dir", file().substr(0, 128 * (entry_record(7) - 1) + kNameWidth));
  session({"X\r"});
  // The fields lost to the cut are expected as a free entry's values, not as NULs or as the values
  // in half.
  DirectoryRecord half_kept = empty_entry();
  half_kept.name = half.name;
  std::string expected = kFreshPage;
  // Steps over row - 1 newlines to find the row, then replaces up to its own newline, which stays.
  // The new text may therefore differ in length from the old.
  auto replace_row = [&](int row, const std::string& text) {
    size_t at = 0;
    for (int r = 1; r < row; ++r) at = expected.find('\n', at) + 1;
    expected.replace(at, expected.find('\n', at) - at, text);
  };
  replace_row(9, entry_line(5, whole));
  replace_row(11, entry_line(7, half_kept));
  EXPECT_EQ(shots[0], expected);
}

// Something that cannot be the directory file where it belongs: Alt-D says
// what and why, and the terminal goes on, the capture running as before.
TEST_F(Directory, AFileThatCannotBeOpenedIsReportedAndTheTerminalGoesOn) {
  const std::string path = disk.dir() + "/quorvin.dir";
  struct Case {
    const char* name;
    std::function<void()> make;
    std::string reason;
  };
  const Case cases[] = {
      {"a directory", [&] { std::filesystem::create_directory(path); }, "Is a directory"},
      {"a fifo", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, "not a regular file"},
      {"a device", [&] { std::filesystem::create_symlink("/dev/zero", path); },
       "not a regular file"},
      {"a dangling link", [&] { std::filesystem::create_symlink(disk.dir() + "/gone/x", path); },
       "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case made. remove_all() deletes a symbolic link itself and does not
    // follow it to /dev/zero.
    std::filesystem::remove_all(path);
    c.make();
    // A running capture is the flag, the file name and the open channel together, so all three are
    // set up by hand.
    s.capture.active = true;
    s.capture.file_name = "CAP.TXT";
    file_open(dev, kCaptureChannel, "CAP.TXT", FileMode::Append);
    clear_screen_at(1, 1);
    // A single key press instead of session(), since no directory prompt is going to appear here.
    Next next = press(scan::kAltD);
    EXPECT_EQ(next.step, Step::Idle);
    EXPECT_EQ(row(1), "*** Can't open " + path + ": " + c.reason);
    EXPECT_FALSE(s.dialing.directory_open);
    EXPECT_TRUE(file_is_open(dev, kCaptureChannel));
    // Drops earlier output so that the comparison below sees just the two letters typed after the
    // failure.
    com1.clear_sent();
    keys.type("on");
    settle(go(Step::LoopTop));
    EXPECT_EQ(com1.sent(), "on");
    file_close(dev, kCaptureChannel);
    s.capture.active = false;
  }
  std::filesystem::remove_all(path);
}

// Every column of an entry's row, with a strip count and pacing.
TEST_F(Directory, AnEntryRowColumnByColumn) {
  fresh_file();
  DirectoryRecord r = empty_entry();
  r.name = left_field("Local BBS", kNameWidth);
  // 18 characters, while the row has 14 columns for the number. The right end is shown: "1-80"
  // drops off and "0-555-1234 x99" fills columns 30-43.
  set_number(r, "1-800-555-1234 x99");
  r.speed = "1200";
  r.parity = 'N';
  r.data_bits = '8';
  r.echo = 'Y';
  r.strip_count = 2;
  r.pacing = "> a";
  // The length makes the blank inside "> a" count, so the row shows "p=> a" in columns 75-79.
  r.pacing_length = 3;
  put_entry(7, r);
  session({"X\r"});
  EXPECT_EQ(shot_rows(0, 11, 11),
            " 7-Local BBS                 0-555-1234 x99   1200-N-8-1    Y    N    2   p=> a\n");
  const std::pair<int, char> columns[] = {{3, '-'},  {4, 'L'},  {30, '0'}, {43, '9'},
                                          {47, '1'}, {51, '-'}, {56, '1'}, {61, 'Y'},
                                          {66, 'N'}, {71, '2'}, {75, 'p'}, {79, 'a'}};
  for (auto [col, ch] : columns) EXPECT_EQ(shot_cell(0, 11, col).ch, ch) << "column " << col;
}

TEST_F(Directory, TheHeaderTextsShowCutAsTheLayoutSays) {
  fresh_file();
  put_header(2, "ATDP");
  // 31 characters, of which the page shows the first 24, up to "...345678". Records 2, 3 and 4
  // hold the modem command, the + prefix and the - prefix.
  put_header(3, "10288,1234567890123456789012345");
  put_header(4, "9,");
  session({"X\r"});
  EXPECT_EQ(shot_rows(0, 1, 3),
            "===DIALING DIRECTORY  1 ===   Modem dialing command = ATDP\n"
            "                           Long distance service +# = 10288,123456789012345678\n"
            "                                                 -# = 9,\n");
  EXPECT_EQ(s.dialing.plus_prefix, "10288,1234567890123456789012345") << "kept whole for dialing";
}

// Texts from the file are listed, not obeyed: a form feed, a carriage return
// or a bell in a name or in the modem command (the C/R substitute stores a
// carriage return there) shows as the bright letter the editor showed when
// it was typed, and the rest of the page stays where it belongs.
TEST_F(Directory, ControlCodesInStoredTextsShowAsLettersAndLeaveThePageWhole) {
  fresh_file();
  DirectoryRecord r = empty_entry();
  // Each control code shows as the letter 64 places above it: 0c as L, 0d as M, 07 as G. The
  // escape \x07 ends before Z because Z is not a hexadecimal digit.
  r.name = left_field("Ab\x0c\r\x07Z", kNameWidth);
  put_entry(2, r);
  put_header(2, "ATZ\rATDT");
  // fresh_file() has already opened the directory once and beeped; without this the count below
  // would be 2.
  sound.sounds.clear();
  session({"X\r"});
  EXPECT_EQ(shot_rows(0, 1, 1), "===DIALING DIRECTORY  1 ===   Modem dialing command = ATZMATDT\n");
  EXPECT_EQ(shot_rows(0, 4, 7),
            "   Name                             Phone #   Comm Param  Echo Mesg Strip Pace\n"
            " 1-------------------------  - --- --- ----    300-E-7-1    N    N    N     N\n"
            " 2-AbLMGZ                    - --- --- ----    300-E-7-1    N    N    N     N\n"
            " 3-------------------------  - --- --- ----    300-E-7-1    N    N    N     N\n");
  // Names start in column 4, so the form feed after "Ab" is in column 6 and the plain Z in column
  // 9.
  EXPECT_EQ(shot_cell(0, 6, 6).fg, s.work.highlight) << "the form feed, in the bright colours";
  EXPECT_EQ(shot_cell(0, 6, 9).fg, s.work.foreground);
  EXPECT_EQ(sound.beeps(), 1) << "only the opening beep: the bell is not rung";
}

// ---- Commands ------------------------------------------------------------------

TEST_F(Directory, PagingWrapsBothWaysAndThePageSurvivesTheVisit) {
  // 60 entries at 15 a page give four pages: back from 1 leads to 4, forward from 4 to 1, then to
  // 2. The lower-case b is accepted like B.
  session({"b\r", "F\r", "F\r", "X\r"});
  ASSERT_EQ(shots.size(), 4u);
  EXPECT_EQ(page_heading(0), "===DIALING DIRECTORY  1 ===");
  EXPECT_EQ(page_heading(1), "===DIALING DIRECTORY  4 ===");
  EXPECT_EQ(first_entry(1), "46-");
  EXPECT_EQ(shot_rows(1, 19, 19).substr(0, 3), "60-");
  EXPECT_EQ(page_heading(2), "===DIALING DIRECTORY  1 ===");
  EXPECT_EQ(page_heading(3), "===DIALING DIRECTORY  2 ===");
  EXPECT_EQ(first_entry(3), "16-");
  // The shots start again from index 0, but the page number outlives the visit.
  session({"X\r"});
  EXPECT_EQ(page_heading(0), "===DIALING DIRECTORY  2 ===");
}

// A number outside 1-60 beeps and is asked again in place; the signs count
// as typed characters of the field to blank.
TEST_F(Directory, ADialReplyOutOfRangeBeepsAndIsAskedAgain) {
  fresh_file();
  sound.sounds.clear();
  // Three refusals: a number above 60, a zero behind two signs, and a letter that is no command. X
  // then leaves.
  session({"61\r", "+-0\r", "Q\r", "X\r"});
  ASSERT_EQ(shots.size(), 4u);
  EXPECT_EQ(shot_rows(1, 21, 21), shot_rows(0, 21, 21)) << "the field is blanked";
  EXPECT_EQ(shot_rows(3, 1, 25), shots[0]) << "no redraw";
  EXPECT_EQ(cursors[1], std::make_pair(21, 14));
  // One beep for opening and one for each refused reply.
  EXPECT_EQ(sound.beeps(), 1 + 3);
  EXPECT_EQ(com1.sent(), "") << "nothing was dialled";
}

TEST_F(Directory, XLeavesWithProceedAndTheHelpLine) {
  session({"x\r"});
  EXPECT_EQ(row(1), "===Proceed ...");
  EXPECT_EQ(row(25),
            " ^PrtSc=prnt  Alt- T=tran R=recv V=view D=dial E=echo M=mesg X=exit <Home>=Help");
  EXPECT_EQ(cursor_row(dev), 2);
  EXPECT_FALSE(file_is_open(dev, kDirectoryChannel));
  EXPECT_FALSE(s.dialing.directory_open);
}

// The capture gives channel 2 to the directory and gets it back on the way out.
TEST_F(Directory, ACaptureIsClosedMeanwhileAndResumed) {
  s.capture.active = true;
  s.capture.file_name = "CAP.TXT";
  file_open(dev, kCaptureChannel, "CAP.TXT", FileMode::Append);
  file_write(dev, kCaptureChannel, "before ");
  session({"X\r"});
  ASSERT_TRUE(file_is_open(dev, kCaptureChannel));
  file_write(dev, kCaptureChannel, "after");
  file_close(dev, kCaptureChannel);
  // A single 1a byte closes the file; none may stand between the two texts, although the channel
  // was closed and reopened between them.
  EXPECT_EQ(disk.get("CAP.TXT"), "before after\x1a");
  // Exactly 64 records, so no captured text was added to the directory file.
  EXPECT_EQ(file().size(), 64u * 128);
}

// A failure that leaves the directory (here a write-protected disk, which
// restarts the program's last start-up steps) hands channel 2 back to the
// capture first, so that captured text never lands in the directory file.
TEST_F(Directory, AFailureThatLeavesTheDirectoryGivesTheChannelBack) {
  fresh_file();
  s.capture.active = true;
  s.capture.file_name = "CAP.TXT";
  // Armed after fresh_file(), whose own writes would otherwise use up the failure. The write that
  // fails is then the one for the revised modem command.
  disk.fail_next_write(fail::kWriteProtected);
  session({"R\r", "M\r", "ATDP\r", " "});
  // Shot 3 is the screen before the blank is typed as the "any key". The message follows directly
  // on the typed ATDP because the cursor was still there.
  EXPECT_EQ(shot_rows(3, 21, 22),
            "Modem dialing command: ATDP*** Can't read/write file in the default drive.\n"
            "Correct and hit any key to resume..\n");
  EXPECT_FALSE(s.dialing.directory_open);
  // The test itself never opened this channel, so finding it open proves that the way out did so
  // from the flag and file name.
  ASSERT_TRUE(file_is_open(dev, kCaptureChannel));
  file_write(dev, kCaptureChannel, "captured");
  file_close(dev, kCaptureChannel);
  EXPECT_EQ(disk.get("CAP.TXT"), "captured\x1a");
  EXPECT_EQ(file(), fresh_file_bytes()) << "the directory file untouched";
}

}  // namespace
}  // namespace qv
