/*
 * Walks through the dialogue that revises entries, edits the modem command and prefixes, and
 * clears ranges, comparing the screen and the file after the answers. The fixture gives every test
 * a fresh file and a cleared sound list, so the first beep counted is the directory's opening one.
 * Shots, cursors and file copies share one index: number n was taken before answer n, which is how
 * the tests show when something is written. An entry passes through name, number, parameters,
 * echo, messages, stripping and pacing, and reaches the file only after the closing question is
 * confirmed. One test calls the strip string check directly.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "dialing/dialing_directory.h"
#include "dialing/directory_rig.h"

namespace qv {
namespace {

std::string blanks(size_t n) { return std::string(n, ' '); }

class EntryDialogue : public ::testing::Test, public test::DirectoryRig {
 protected:
  void SetUp() override {
    start_terminal();
    fresh_file();
    sound.sounds.clear();
  }
  // The second argument is the place on the page, 1 to 15, and not the entry's number: entry 16 is
  // place 1 of page 2.
  std::string entry_row_at(size_t shot, int entry) const {
    return shot_rows(shot, 4 + entry, 4 + entry);
  }
};

// Every question in turn; each answer shows at once in the entry's row.
TEST_F(EntryDialogue, EveryAnswerShowsAtOnceAndTheRecordIsWrittenAtTheEnd) {
  // Answer 0 opens the revise prompt and answer 1 picks the entry, so the questions start at shot
  // 2. The "n" at index 4 says that the parameters are not right, which brings up the four
  // questions for speed, parity, data bits and stop bits.
  session({"R\r", "5\r", "Local BBS\r", "555-1234\r", "n\r", "1200\r", "n\r", "8\r", "1\r", "y\r",
           "n\r", "y\r", "y\r", "013/000/010/000\r", "y\r", ">\r", "y\r", "X\r"});
  ASSERT_EQ(shots.size(), 18u);
  const char* const questions[] = {"Name:",
                                   "Phone number:",
                                   "Communications parameters ok (y/n)?",
                                   "Baud rate:",
                                   "Parity:",
                                   "# data bits:",
                                   "# stop bits:",
                                   "Echo on (y/n)?",
                                   "Messages on (y/n)?",
                                   "Strip/convert characters (y/n)?"};
  // The ten questions follow one another without a gap, so question q is seen in shot q + 2. The
  // cursor waits one blank after the text, hence the length plus 2.
  for (size_t q = 0; q < std::size(questions); ++q) {
    EXPECT_EQ(shot_rows(q + 2, 21, 25),
              "Revise/add entry #:5\n" + std::string(questions[q]) + "\n\n\n\n");
    EXPECT_EQ(cursors[q + 2],
              std::make_pair(22, static_cast<int>(std::string(questions[q]).size()) + 2));
  }
  // Pairs of shot number and expected row. An answer shows in the shot after it: the speed typed
  // as answer 5 appears in shot 6, and the strip count in shot 15, once the new string has been
  // confirmed.
  const std::pair<size_t, const char*> rows[] = {
      {2, " 5-------------------------  - --- --- ----    300-E-7-1    N    N    N     N"},
      {3, " 5-Local BBS                 - --- --- ----    300-E-7-1    N    N    N     N"},
      {4, " 5-Local BBS                       555-1234    300-E-7-1    N    N    N     N"},
      {6, " 5-Local BBS                       555-1234   1200-E-7-1    N    N    N     N"},
      {7, " 5-Local BBS                       555-1234   1200-N-7-1    N    N    N     N"},
      {9, " 5-Local BBS                       555-1234   1200-N-8-1    N    N    N     N"},
      {10, " 5-Local BBS                       555-1234   1200-N-8-1    Y    N    N     N"},
      {11, " 5-Local BBS                       555-1234   1200-N-8-1    Y    N    N     N"},
      {15, " 5-Local BBS                       555-1234   1200-N-8-1    Y    N    2     N"},
      {16, " 5-Local BBS                       555-1234   1200-N-8-1    Y    N    2   p=>"},
  };
  for (auto [shot, text] : rows) EXPECT_EQ(entry_row_at(shot, 5), std::string(text) + "\n") << shot;
  EXPECT_EQ(shot_rows(12, 21, 25), "Revise/add entry #:5\nold strip/cnvt string: " +
                                       std::string(26, '/') + "\nchange this (y/n)?\n\n\n");
  // The question whether the new string is right goes on the first prompt row, beside the entry
  // number, so that the old and the new string both stay in view below it.
  EXPECT_EQ(shot_rows(14, 21, 25),
            "Revise/add entry #:5                   new string ok (y/n)?\n"
            "old strip/cnvt string: //////////////////////////\n"
            "new strip/cnvt string: 013/000/010/000\n"
            "(please refer to instructions in the documentation)\n\n");
  EXPECT_EQ(cursors[14], std::make_pair(21, 61));
  EXPECT_EQ(shot_rows(16, 22, 22), "Is entry #5 ok (y/n)?\n");
  EXPECT_EQ(files[16], files[0]) << "nothing is written before the last answer";

  // Entry n is record n + 4, after the four leading ones, so entry 5 is record 9. The name is
  // filled with blanks on the right, and the number on the left to 36 characters, with its length
  // of 8 behind it.
  EXPECT_EQ(record(9), "Local BBS" + blanks(15) + blanks(28) + "555-1234" +
                           std::string("\x08\x00", 2) + "1200" + "N81YN" +
                           std::string("\x02\x00", 2) + "013/000/010/000///////////" + ">  " +
                           std::string("\x01\x00", 2) + blanks(24));
  EXPECT_EQ(shot_rows(17, 9, 9), entry_row_at(16, 5)) << "the page redrawn from the file";
}

TEST_F(EntryDialogue, EmptyAnswersKeepEveryField) {
  DirectoryRecord r = empty_entry();
  r.name = left_field("Keep Me", kNameWidth);
  // Blanks at both ends of the number must survive as well, which is why the record keeps its
  // length apart from the blank-filled field.
  set_number(r, "  12 34  ");
  r.echo = 'Y';
  r.strip_count = 1;
  r.strips = "013/000///////////////////";
  r.pacing = "ab ";
  r.pacing_length = 2;
  put_entry(3, r);
  std::string before = file();
  // An empty answer means yes to "parameters ok" and to the closing question, and keeps the old
  // value elsewhere. Skipping the four parameter questions leaves eight questions for the entry,
  // and shot 9 shows the last of them.
  session({"R\r", "3\r", "\r", "\r", "\r", "\r", "\r", "\r", "\r", "\r", "X\r"});
  ASSERT_EQ(shots.size(), 11u);
  EXPECT_EQ(shot_rows(9, 22, 22), "Is entry #3 ok (y/n)?\n") << "no parameter questions";
  EXPECT_EQ(file(), before);
  EXPECT_EQ(entry_row_at(9, 3), entry_row_at(1, 3));
}

// The old name is blanked to its full width, on the screen and in the file.
TEST_F(EntryDialogue, AShorterNameLeavesNoRemains) {
  DirectoryRecord r = empty_entry();
  // Fills the name field completely, so that any column not blanked would still show a W.
  r.name = std::string(24, 'W');
  put_entry(2, r);
  session({"R\r", "2\r", "Bob\r", "\r", "\r", "\r", "\r", "\r", "\r", "\r", "X\r"});
  EXPECT_EQ(record(6).substr(0, 24), "Bob" + blanks(21));
  // The name has 24 columns, 3 for Bob and 21 blank; two more blanks separate it from the number,
  // whose first dash is in column 30.
  EXPECT_EQ(entry_row_at(3, 2).substr(0, 30), " 2-Bob" + blanks(23) + "-");
  EXPECT_EQ(shot_rows(10, 6, 6), entry_row_at(3, 2)) << "the page redrawn shows the same";
}

// A "no" at the end asks everything again; the answers just given are the
// ones an empty answer keeps, and the file is written only after the "yes".
// A control code typed into a name (Ctrl-L here) is shown in the entry's row
// as the editor showed it, not obeyed: the page is not cleared.
TEST_F(EntryDialogue, ATypedFormFeedInANameDoesNotClearThePage) {
  // The name is split into two literals because B is a hexadecimal digit: written together, it
  // would be taken as part of the escape and the name would lose its last letter.
  session({"R\r", "3\r",
           "A\x0c"
           "B\r",
           "\r", "\r", "\r", "\r", "\r", "\r", "\r", "X\r"});
  ASSERT_EQ(shots.size(), 11u);
  EXPECT_EQ(shot_rows(3, 1, 1).substr(0, 27), "===DIALING DIRECTORY  1 ===");
  EXPECT_EQ(entry_row_at(3, 3),
            " 3-ALB                       - --- --- ----    300-E-7-1    N    N    N     N\n");
  // The file keeps the code itself; the L appears only in the display.
  EXPECT_EQ(entry(3).name, left_field("A\x0c"
                                      "B",
                                      kNameWidth))
      << "stored as typed";
  EXPECT_EQ(shot_rows(10, 7, 7), entry_row_at(3, 3)) << "and listed the same way";
}

TEST_F(EntryDialogue, NoAtTheEndAsksAgainKeepingTheAnswers) {
  // The answer "n" at index 9 ends round 1. In round 2 the empty answers keep First, 111 and the
  // echo setting from round 1, and the "n" at index 14 answers the messages question.
  session({"R\r", "1\r", "First\r", "111\r", "\r", "y\r", "\r", "\r", "\r", "n\r",  // round 1
           "\r", "\r", "\r", "\r", "n\r", "\r", "\r", "\r",                         // round 2
           "X\r"});
  ASSERT_EQ(shots.size(), 19u);
  EXPECT_EQ(shot_rows(10, 22, 22), "Name:\n");
  EXPECT_EQ(entry_row_at(10, 1).substr(0, 44), " 1-First" + blanks(32) + "111 ");
  // Shot 17 is the closing question of round 2: the file is still unchanged there, although the
  // dialogue has been gone through almost twice.
  EXPECT_EQ(files[17], files[0]);
  DirectoryRecord e = entry(1);
  EXPECT_EQ(e.name, left_field("First", 24));
  EXPECT_EQ(significant_number(e), "111");
  EXPECT_EQ(e.echo, 'Y');
  EXPECT_EQ(e.messages, 'N') << "the second answer replaced the first's kept value";
}

// A string as typed and the number of groups expected; nullopt means that the string is refused.
struct GroupsCase {
  const char* typed;
  std::optional<int> groups;
};

TEST(StripString, TheFirstDoubleSlashMustEndAGroup) {
  // A group is eight characters, such as "013/000/". In "013/000" filled up with slashes, the
  // first "//" begins at position 7, and 8 / 8 gives one group. In "13/0" it begins at position 4,
  // inside a group, so the string is refused. A "//" at the very start means no groups, whatever
  // follows. The characters are not checked for digits, as "abc/def/" shows.
  const GroupsCase cases[] = {
      {"013/000", 1},
      {"013/000/010/000/007/042", 3},
      {"013/000/010/000", 2},
      {"", 0},
      {"//013/000", 0},
      {"13/0", std::nullopt},
      {"013/000/0", std::nullopt},
      {"013/000/010/000/007/0421", std::nullopt},
      {"abc/def/", 1},
  };
  for (const GroupsCase& c : cases) {
    std::string strips = c.typed;
    // Fills the string to the 26 characters of the field, which supplies the closing "//" that the
    // typed text may lack.
    strips.resize(26, '/');
    EXPECT_EQ(strip_string_groups(strips), c.groups) << c.typed;
  }
}

// A string that does not end its groups at "//" beeps and offers the old one
// again; "n" to "new string ok" asks for the new string again.
TEST_F(EntryDialogue, ABadStripStringIsRefusedAndTheOldOneOffered) {
  // "13/0" is confirmed with y and then refused, so the question about changing the old string
  // comes back. "12/3" is just as wrong but is declined with n, before any check, and so causes no
  // beep. "010/000" is confirmed by an empty answer.
  session({"R\r", "4\r", "\r", "\r", "\r", "\r", "\r", "y\r", "y\r", "13/0\r", "y\r", "y\r",
           "12/3\r", "n\r", "010/000\r", "\r", "\r", "y\r", "X\r"});
  EXPECT_EQ(sound.beeps(), 1 + 1) << "the opening's, and the refusal's";
  EXPECT_EQ(shot_rows(11, 22, 23),
            "old strip/cnvt string: //////////////////////////\nchange this (y/n)?\n")
      << "the old string again after the beep";
  EXPECT_EQ(shot_rows(14, 23, 23), "new strip/cnvt string:\n") << "the row blanked after n";
  EXPECT_EQ(entry(4).strip_count, 1);
  EXPECT_EQ(entry(4).strips, "010/000///////////////////");
}

TEST_F(EntryDialogue, StripOffAndNoPacing) {
  DirectoryRecord r = empty_entry();
  r.strip_count = 2;
  r.strips = "013/000/010/000///////////";
  r.pacing = ">  ";
  r.pacing_length = 1;
  put_entry(8, r);
  session({"R\r", "8\r", "\r", "\r", "\r", "\r", "\r", "N\r", "n\r", "\r", "X\r"});
  // The text from column 67 on covers the strip and pacing columns. Shots 7 to 9 show one changing
  // after the other, right after its own answer.
  EXPECT_EQ(entry_row_at(7, 8).substr(66), "    2   p=>\n");
  EXPECT_EQ(entry_row_at(8, 8).substr(66), "    N   p=>\n");
  EXPECT_EQ(entry_row_at(9, 8).substr(66), "    N     N\n");
  DirectoryRecord e = entry(8);
  EXPECT_EQ(e.strip_count, 0);
  // Switching stripping off also empties the string, so no old groups stay behind the count of 0.
  EXPECT_EQ(e.strips, std::string(26, '/'));
  // The answer N stays in the text field, filled with blanks; the length of 0 is what marks the
  // entry as having no pacing.
  EXPECT_EQ(e.pacing, "N  ");
  EXPECT_EQ(e.pacing_length, 0);
}

// An empty new string holds no group: stripping ends, and the row says so.
TEST_F(EntryDialogue, AnEmptyNewStripStringEndsStripping) {
  DirectoryRecord r = empty_entry();
  r.strip_count = 2;
  r.strips = "013/000/010/000///////////";
  put_entry(9, r);
  // The empty answer at index 9 is the new string itself. It becomes 26 slashes, which hold 0
  // groups; that is valid, so the dialogue goes on to pacing without a beep.
  session(
      {"R\r", "9\r", "\r", "\r", "\r", "\r", "\r", "y\r", "y\r", "\r", "y\r", "\r", "\r", "X\r"});
  EXPECT_EQ(shot_rows(11, 21, 25), "Revise/add entry #:9\nPacing? p=\n\n\n\n");
  EXPECT_EQ(entry_row_at(11, 9).substr(66), "    N     N\n");
  EXPECT_EQ(entry(9).strip_count, 0);
  EXPECT_EQ(entry(9).strips, std::string(26, '/'));
}

TEST_F(EntryDialogue, AStripAnswerOtherThanYesOrNoBeepsAndAsksAgain) {
  // The "q" beeps and the same question returns in shot 8. The "0" is accepted and leads on to
  // pacing, as shot 9 shows.
  session({"R\r", "6\r", "\r", "\r", "\r", "\r", "\r", "q\r", "0\r", "\r", "\r", "X\r"});
  EXPECT_EQ(sound.beeps(), 1 + 1);
  EXPECT_EQ(shot_rows(8, 22, 22), "Strip/convert characters (y/n)?\n");
  EXPECT_EQ(shot_rows(9, 22, 22), "Pacing? p=\n");
}

// ---- The revise prompt, header edits and clearing ---------------------------

TEST_F(EntryDialogue, TheRevisePromptTakesOnlyTheEntriesOfThePageShown) {
  // Page 1 shows entries 1 to 15, so both 16 and 0 are refused with a beep. The small x goes back
  // to the dialing prompt, and the capital X then leaves the directory.
  session({"R\r", "16\r", "0\r", "x\r", "X\r"});
  ASSERT_EQ(shots.size(), 5u);
  EXPECT_EQ(shot_rows(1, 21, 25),
            "Revise/add entry #:       | or...     Enter:  M to change modem command\n" +
                blanks(42) + "+ / - to change long distance #s\n" + blanks(46) +
                "C to clear directory entries\n" + blanks(46) + "X to exit to dialing prompt\n\n");
  EXPECT_EQ(cursors[1], std::make_pair(21, 20));
  EXPECT_EQ(shot_rows(2, 21, 25), shot_rows(1, 21, 25)) << "16 blanked, asked again";
  EXPECT_EQ(cursors[2], std::make_pair(21, 20));
  EXPECT_EQ(sound.beeps(), 1 + 2);
  EXPECT_EQ(shot_rows(4, 21, 21), shot_rows(0, 21, 21)) << "X goes back to the dialing prompt";
}

TEST_F(EntryDialogue, OnPageTwoTheRevisePromptTakesSixteen) {
  // Paging forward first makes 16 a valid choice, the counterpart to its refusal on page 1.
  session({"F\r", "R\r", "16\r", "Sixteen\r", "\r", "\r", "\r", "\r", "\r", "\r", "\r", "X\r"});
  EXPECT_EQ(entry_row_at(4, 1).substr(0, 10), "16-Sixteen") << "row 5 of page 2";
  EXPECT_EQ(entry(16).name, left_field("Sixteen", 24));
}

TEST_F(EntryDialogue, HeaderEditsStoreTheTextAsTyped) {
  session({"R\r", "M\r", "atdp\r", "R\r", "+\r", "9,\r", "R\r", "-\r", "\r", "X\r"});
  ASSERT_EQ(shots.size(), 10u);
  EXPECT_EQ(shot_rows(2, 21, 22), "Modem dialing command:\n\n");
  EXPECT_EQ(cursors[2], std::make_pair(21, 24));
  EXPECT_EQ(cursors[5], std::make_pair(21, 19));
  EXPECT_EQ(shot_rows(9, 1, 2), "===DIALING DIRECTORY  1 ===   Modem dialing command = atdp\n" +
                                    blanks(27) + "Long distance service +# = 9,\n");
  // The leading records keep their text where an entry has its phone number: from offset 24, 36
  // characters right-aligned, then the length in two bytes. For "atdp" that is 32 blanks, the text
  // as typed in small letters, and the length 4.
  EXPECT_EQ(record(2).substr(24, 38), blanks(32) + "atdp" + std::string("\x04\x00", 2));
  EXPECT_EQ(record(3).substr(24, 38), blanks(34) + "9," + std::string("\x02\x00", 2));
  // An empty answer to a header edit is stored as an empty text of length 0, whereas in an entry
  // it keeps the old value.
  EXPECT_EQ(record(4).substr(24, 38), blanks(36) + std::string("\x00\x00", 2));
}

// An empty modem command is stored; clearing puts ATDT back and rewrites the
// four leading records even when no entry is cleared.
TEST_F(EntryDialogue, ClearingNoEntryStillPutsAtdtBack) {
  DirectoryRecord r = empty_entry();
  r.name = left_field("Stays", 24);
  put_entry(1, r);
  // The range runs from 0 to an empty answer, so no entry lies in it, yet the question is asked
  // and the yes is carried out.
  session({"R\r", "M\r", "\r", "R\r", "C\r", "0\r", "\r", "y\r", "X\r"});
  EXPECT_EQ(shot_rows(3, 1, 1), "===DIALING DIRECTORY  1 ===   Modem dialing command =\n");
  EXPECT_EQ(shot_rows(7, 21, 22),
            "Clear directory from entry #:0 ... through entry #:\n-- Are you sure (y/n)?\n");
  EXPECT_EQ(record(2).substr(24, 38), blanks(32) + "ATDT" + std::string("\x04\x00", 2));
  EXPECT_EQ(entry(1).name, left_field("Stays", 24));
  EXPECT_EQ(shot_rows(8, 1, 1), "===DIALING DIRECTORY  1 ===   Modem dialing command = ATDT\n");
}

TEST_F(EntryDialogue, ClearingARangeOnlyWhenSure) {
  DirectoryRecord r = empty_entry();
  r.name = left_field("Named", 24);
  // The named entries include those just outside the cleared ranges, 1 and 58, so a range that
  // reaches one entry too far is noticed.
  for (int n : {1, 2, 3, 58, 59, 60}) put_entry(n, r);
  // Three rounds: 2 to 3 declined, 2 to 3 confirmed, and 59 to 99 confirmed with a capital Y. The
  // upper bound 99 is cut down to 60, the last entry.
  session({"R\r", "C\r", "2\r", "3\r", "n\r", "R\r", "C\r", "2\r", "3\r", "y\r", "R\r", "C\r",
           "59\r", "99\r", "Y\r", "X\r"});
  // Copy 5 was taken at the first prompt after the "n", so it would show anything that the
  // declined round had written.
  EXPECT_EQ(files[5], files[0]) << "no change without a yes";
  EXPECT_EQ(entry(1).name, left_field("Named", 24));
  // Comparing encoded records covers every stored field at once, so a cleared entry must equal a
  // free one byte for byte.
  EXPECT_EQ(encode_record(entry(2)), encode_record(empty_entry()));
  EXPECT_EQ(encode_record(entry(3)), encode_record(empty_entry()));
  EXPECT_EQ(entry(58).name, left_field("Named", 24));
  EXPECT_EQ(encode_record(entry(59)), encode_record(empty_entry()));
  EXPECT_EQ(encode_record(entry(60)), encode_record(empty_entry())) << "from 59 to 60 (99)";
}

}  // namespace
}  // namespace qv
