/*
 * Feeds byte streams to the ANSI mode and compares what comes of them: rows, cursor, cell colours,
 * tones, printer output and the bytes sent back to the host. Most tests hand the bytes straight to
 * the receiver. Those that need keys, the capture, the printout or the idle wait put them on the
 * serial line or in the key queue and let the terminal loop run until it settles. The tables build
 * a new rig for each case, because wrap mode, tab stops, scrolling region and colours outlast the
 * sequence that sets them. The stream and UTF-8 tables are also run with the bytes cut in two, so
 * the receiver has to keep a half-received sequence between calls.
 */
#include "terminal/ansi_mode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/channels.h"
#include "devices/devices.h"
#include "devices/scan_codes.h"
#include "session/channels.h"
#include "session/status_line.h"
#include "support/program_rig.h"
#include "terminal/ansi_engine.h"
#include "terminal/ibm3101.h"

namespace qv {
namespace {

// The running terminal in ANSI mode, rows 1-24 blank and the cursor home;
// row 25 keeps the help line, which nothing received may touch.
struct AnsiRig : test::ProgramRig {
  // The blanking comes last, so that nothing the start or the switch to the mode wrote in rows
  // 1-24 is left when a test feeds its first byte.
  AnsiRig() {
    start_terminal();
    ansi_enter(s);
    blank();
  }
  // Blanks row by row instead of clearing the whole screen, which would take the help line too.
  // The reset makes the receiver start without a sequence or a setting left from before.
  void blank() {
    for (int r = 1; r <= kAnsiRows; ++r) screen_blank(dev, r, 1, 80);
    screen_locate(dev, 1, 1);
    ansi_reset(s.ansi);
  }
  // Goes past the serial line and the terminal loop, so an ESC[M at the end of the bytes stays
  // held back: no idle step runs to end its wait.
  void feed(std::string_view bytes) { ansi_receive(s, bytes); }
  // Rows 1 to n, each with a line end, as the tables write them.
  std::string top(int n) const { return rows(1, n); }
};

// Builds the same form as top(): {"ab", "cd"} gives "ab\ncd\n", with a line end after the last row
// as well.
std::string lines(const std::vector<std::string>& rows) {
  std::string text;
  for (const std::string& r : rows) text += r + "\n";
  return text;
}

// ---- Streams and the screens they draw ---------------------------------------

struct StreamCase {
  // Printed with a failure, to tell which entry of the table it was.
  const char* what;
  std::string bytes;
  // Written without trailing blanks. Rows below the last one listed are not compared, and an empty
  // list leaves only the cursor and row 25 to be checked.
  std::vector<std::string> rows;  // rows 1.. as they must read
  // Column 80 is the largest: after a character there the cursor still reads 80, and the wrap
  // waits for the next character.
  int row, col;                   // the cursor afterwards
};

// numbered(1, 3) is "1\r\n2\r\n3\r\n". The last line end counts too: the cursor is left at column
// 1 of the row below, so after numbered(1, 4) on a blank screen it is at 5, 1.
std::string numbered(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) text += std::to_string(i) + "\r\n";
  return text;
}

// Built once and shared by the two stream tests. Each entry must hold from a blank screen with the
// cursor home. ESC[M without a count has no place here: it is held back until the bytes after it
// show whether a tune begins, so its result would not be on the screen yet.
const std::vector<StreamCase>& stream_cases() {
  // Some literals are split because a hex escape takes in each hex digit that follows: "\x1b" "7"
  // must not become one escape. An example of the counts: from 10, 10, up 3 gives row 7, right 5
  // column 15, down 2 row 9 and left 4 column 11, so the star leaves the cursor at 9, 12. Of 30
  // numbered lines, the line ends of 24 to 30 scroll, seven in all, which puts "8" in row 1.
  static const std::vector<StreamCase> cases = {
      {"text", "hello", {"hello"}, 1, 6},
      {"CR LF is one new row", "ab\r\ncd", {"ab", "cd"}, 2, 3},
      {"LF keeps the column", "ab\ncd", {"ab", "  cd"}, 2, 5},
      {"cup", "\x1b[3;5Hx", {"", "", "    x"}, 3, 6},
      {"cup without parameters is home", "\x1b[3;5Hx\x1b[Hy", {"y", "", "    x"}, 1, 2},
      {"cup with f", "\x1b[2;3fz", {"", "  z"}, 2, 4},
      {"cup beyond the screen stops at 24, 80", "\x1b[99;99Hq", {}, 24, 80},
      {"cuu cud cuf cub with counts", "\x1b[10;10H\x1b[3A\x1b[5C\x1b[2B\x1b[4D*", {}, 9, 12},
      {"cuu and cub stop at the edges", "\x1b[2;2H\x1b[9A\x1b[9D*", {"*"}, 1, 2},
      {"cuf1 cub1 cuu1 cud1", "\x1b[2;2H\x1b[C\x1b[B\x1b[D\x1b[A*", {"", " *"}, 2, 3},
      {"hpa and vpa", "\x1b[5G*\x1b[3d#", {"    *", "", "     #"}, 3, 7},
      {"el clears to the end", "abcdef\x1b[1;3H\x1b[K", {"ab"}, 1, 3},
      {"el1 clears to the cursor", "abcdef\x1b[1;3H\x1b[1K", {"   def"}, 1, 3},
      {"el 2 clears the row", "abcdef\x1b[1;3H\x1b[2K", {""}, 1, 3},
      {"ed clears below", "ab\r\ncd\r\nef\x1b[2;2H\x1b[J", {"ab", "c", ""}, 2, 2},
      {"ed 1 clears above", "ab\r\ncd\r\nef\x1b[2;2H\x1b[1J", {"", "", "ef"}, 2, 2},
      {"ed 2 clears and homes", "ab\r\ncd\x1b[2J", {"", ""}, 1, 1},
      {"clear (home, ed)", "ab\r\ncd\x1b[H\x1b[J", {"", ""}, 1, 1},
      {"ech blanks without moving", "abcdef\x1b[1;2H\x1b[3X", {"a   ef"}, 1, 2},
      {"ich", "abcdef\x1b[1;2H\x1b[2@", {"a  bcdef"}, 1, 2},
      {"dch", "abcdef\x1b[1;2H\x1b[2P", {"adef"}, 1, 2},
      {"dch1", "abcdef\x1b[1;2H\x1b[P", {"acdef"}, 1, 2},
      {"il1 keeps the column", numbered(1, 4) + "\x1b[2;3H\x1b[L", {"1", "", "2", "3", "4"}, 2, 3},
      {"il with a count", numbered(1, 3) + "\x1b[2;1H\x1b[2L", {"1", "", "", "2", "3"}, 2, 1},
      {"dl with a count", numbered(1, 5) + "\x1b[2;1H\x1b[2M", {"1", "4", "5", ""}, 2, 1},
      {"indn", numbered(1, 4) + "\x1b[2S", {"3", "4", "", ""}, 5, 1},
      {"rin", numbered(1, 3) + "\x1b[1;1H\x1b[2T", {"", "", "1", "2", "3"}, 1, 1},
      {"ht to the stops of 8", "a\tb\tc", {"a       b       c"}, 1, 18},
      {"ht stops at column 80", "\x1b[1;78H\tx", {std::string(79, ' ') + "x"}, 1, 80},
      {"cbt", "\x1b[1;20H\x1b[Zx", {std::string(16, ' ') + "x"}, 1, 18},
      {"cht (ESC[I)", "\x1b[2Ix", {std::string(16, ' ') + "x"}, 1, 18},
      {"tbc and hts", "\x1b[3g\x1b[1;5H\x1bH\r\tx", {"    x"}, 1, 6},
      {"tbc at the cursor", "\x1b[1;9H\x1b[g\r\tx", {std::string(16, ' ') + "x"}, 1, 18},
      {"rep", "x\x1b[4b", {"xxxxx"}, 1, 6},
      {"rep only right after the character", "x\r\x1b[4by\x1b[C\x1b[2b", {"y"}, 1, 3},
      {"ESC[s and ESC[u", "\x1b[3;3H\x1b[s\x1b[1;1Ha\x1b[ub", {"a", "", "  b"}, 3, 4},
      {"ESC 7 and ESC 8",
       "\x1b[3;3H\x1b"
       "7\x1b[1;1Ha\x1b"
       "8b",
       {"a", "", "  b"},
       3,
       4},
      {"backspace moves left and erases nothing", "abc\b\bX", {"aXc"}, 1, 3},
      {"backspace stops at column 1", "\b\bX", {"X"}, 1, 2},
      {"CR", "abc\rX", {"Xbc"}, 1, 2},
      {"form feed clears and homes", "ab\r\ncd\x0cX", {"X", ""}, 1, 2},
      {"a line of exactly 80 then CR LF takes one row",
       std::string(80, 'a') + "\r\nb",
       {std::string(80, 'a'), "b"},
       2,
       2},
      {"the 81st character wraps", std::string(81, 'a'), {std::string(80, 'a'), "a"}, 2, 2},
      {"column 80 keeps the cursor there", std::string(80, 'a'), {std::string(80, 'a')}, 1, 80},
      {"?7l: no wrap, the last character stays at 80",
       "\x1b[?7l" + std::string(79, 'a') + "bcd\r\nx",
       {std::string(79, 'a') + "d", "x"},
       2,
       2},
      {"=7l is ANSI.SYS's no wrap",
       "\x1b[=7l" + std::string(82, 'a'),
       {std::string(80, 'a'), ""},
       1,
       80},
      {"rows scroll at 24", numbered(1, 30), {"8", "9", "10"}, 24, 1},
      {"the last cell of row 24 does not scroll",
       "\x1b[24;1H" + std::string(80, 'z'),
       {"", ""},
       24,
       80},
      {"ri at the top scrolls down", "a\x1bMb", {" b", "a"}, 1, 3},
      {"ind and nel",
       "a\x1b"
       "Db\x1b"
       "Ec",
       {"a", " b", "c"},
       3,
       2},
      {"the scrolling region",
       numbered(1, 5) + "\x1b[2;4r\x1b[4;1H\n",
       {"1", "3", "4", "", "5"},
       4,
       1},
      {"line drawing", "\x1b(0lqk\x1b(Bq", {"┌─┐q"}, 1, 5},
      {"SGR 11 draws the control codes", "\x1b[11m\x10\x18\x04\x1b[10m\x10", {"►↑♦"}, 1, 4},
      {"CP437 as it is", "\xc9\xcd\xbb \x82", {"╔═╗ é"}, 1, 6},
      // Sequences not carried out are taken whole; the text after them stays.
      {"DEC private modes", "\x1b[?1049h\x1b[?2004h\x1b[?1hA\x1b[?2004l", {"A"}, 1, 2},
      {"too many parameters", "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17mX", {"X"}, 1, 2},
      {"an unknown final byte", "\x1b[5~X", {"X"}, 1, 2},
      {"a marker in the middle", "\x1b[1?2hX", {"X"}, 1, 2},
      {"OSC ended by BEL", "\x1b]0;title\x07X", {"X"}, 1, 2},
      {"OSC ended by ST", "\x1b]0;title\x1b\\X", {"X"}, 1, 2},
      {"DCS", "\x1bP1$qm\x1b\\X", {"X"}, 1, 2},
      {"ESC inside a string starts a sequence", "\x1b]0;t\x1b[2;2HX", {"", " X"}, 2, 3},
      {"CAN ends a sequence", "\x1b[12\x18X", {"X"}, 1, 2},
      {"a high byte ends a sequence and shows", "\x1b[1\x82X", {"éX"}, 1, 3},
      {"charset designation", "\x1b(BX\x1b)0Y", {"XY"}, 1, 3},
      {"PC screen modes", "\x1b[=3hX\x1b[=1l", {"X"}, 1, 2},
      {"a control in the middle of a sequence acts", "ab\x1b[\r1CX", {"aX"}, 1, 3},
      {"DEL does nothing",
       "a\x7f"
       "b",
       {"ab"},
       1,
       3},
      {"keypad modes", "\x1b=\x1b>X", {"X"}, 1, 2},
      {"RIS",
       "abc\x1b"
       "cX",
       {"X"},
       1,
       2},
  };
  return cases;
}

// Uses EXPECT throughout, so one wrong case does not keep the rest of the table from being
// reported.
TEST(AnsiStreams, EachStreamDrawsItsScreen) {
  for (const StreamCase& c : stream_cases()) {
    AnsiRig rig;
    rig.feed(c.bytes);
    // An empty list would compare nothing with nothing; the case then rests on the cursor alone.
    if (!c.rows.empty()) {
      EXPECT_EQ(rig.top(static_cast<int>(c.rows.size())), lines(c.rows)) << c.what;
    }
    EXPECT_EQ(cursor_row(rig.dev), c.row) << c.what;
    EXPECT_EQ(cursor_col(rig.dev), c.col) << c.what;
    // The help line begins in column 2, hence the blank before it.
    EXPECT_EQ(rig.row(25), " " + std::string(kHelpLine)) << c.what;
  }
}

// A stream cut anywhere into two received blocks draws what it draws whole.
TEST(AnsiStreams, EveryStreamCutAtEveryBytePositionDrawsTheSame) {
  for (const StreamCase& c : stream_cases()) {
    // The uncut run sets the standard with its full screen, which covers more than the rows the
    // table lists.
    AnsiRig whole;
    whole.feed(c.bytes);
    const std::string expected = whole.screen();
    // Runs from 1 to one less than the length, so neither block is empty: "hello" is cut in 4
    // places.
    for (size_t cut = 1; cut < c.bytes.size(); ++cut) {
      AnsiRig rig;
      rig.feed(std::string_view(c.bytes).substr(0, cut));
      rig.feed(std::string_view(c.bytes).substr(cut));
      // ASSERT stops at the first cut that differs; the cuts after it would mostly repeat the same
      // failure.
      ASSERT_EQ(rig.screen(), expected) << c.what << " cut at " << cut;
      // The cursor is compared with the table, since two screens can hold the same text with the
      // cursor in different places.
      ASSERT_EQ(cursor_row(rig.dev), c.row) << c.what << " cut at " << cut;
      ASSERT_EQ(cursor_col(rig.dev), c.col) << c.what << " cut at " << cut;
    }
  }
}

// ---- Colours -------------------------------------------------------------------

TEST(AnsiColours, SgrGivesThePcColoursOfTheCell) {
  // The expected numbers are PC colours, whose order differs from SGR's: SGR 31, red, is PC colour
  // 4, and 34, blue, is 1.
  struct Case {
    const char* sgr;
    // The foreground runs from 0 to 15, where bold adds 8; the background stays within 0 to 7.
    int fg, bg, blink;
  };
  // In ESC[1;33;44m, 33 is PC colour 6, bold makes it 14, and 44 is background 1. Reverse swaps
  // the two: 34;47 is 1 on 7 and comes out as 7 on 1. An extended colour must take exactly its own
  // parameters: in 38;2;0;0;200;1 the last 1 is bold, so blue 1 becomes 9. In 38;5 without an
  // index the 5 must not be taken for blink.
  const std::vector<Case> cases = {
      {"", 7, 0, 0},
      {"\x1b[31m", 4, 0, 0},
      {"\x1b[1;33;44m", 14, 1, 0},
      {"\x1b[0;1;33m", 14, 0, 0},
      {"\x1b[32;1m", 10, 0, 0},
      {"\x1b[1m\x1b[22m", 7, 0, 0},
      {"\x1b[5m", 7, 0, 1},
      {"\x1b[5m\x1b[25m", 7, 0, 0},
      {"\x1b[7m", 0, 7, 0},
      {"\x1b[34;47;7m", 7, 1, 0},
      {"\x1b[7m\x1b[27m", 7, 0, 0},
      {"\x1b[8m", 0, 0, 0},
      {"\x1b[36;8m\x1b[28m", 3, 0, 0},
      {"\x1b[31;42m\x1b[39m", 7, 2, 0},
      {"\x1b[31;42m\x1b[49m", 4, 0, 0},
      {"\x1b[31;42m\x1b[m", 7, 0, 0},
      {"\x1b[31;42m\x1b[0m", 7, 0, 0},
      {"\x1b[92m", 10, 0, 0},
      {"\x1b[97;104m", 15, 1, 0},  // the screen shows the bright backgrounds dark
      {"\x1b[38;5;196m", 4, 0, 0},
      {"\x1b[38;5;203m", 12, 0, 0},
      {"\x1b[38;5;4m", 1, 0, 0},
      {"\x1b[48;5;22m", 7, 2, 0},
      {"\x1b[38;2;250;250;80m", 14, 0, 0},
      {"\x1b[38:2::0:0:200m", 1, 0, 0},
      {"\x1b[38;2;0;0;200;1m", 9, 0, 0},
      {"\x1b[4m", 7, 0, 0},  // underline: the colour screen has none
      {"\x1b[38;5m", 7, 0, 0},
  };
  for (const Case& c : cases) {
    AnsiRig rig;
    // SGR changes only what is drawn after it, so a character has to follow before there is a cell
    // to look at.
    rig.feed(std::string(c.sgr) + "X");
    const Cell& cell = rig.cell(1, 1);
    EXPECT_EQ(cell.ch, 'X') << c.sgr;
    EXPECT_EQ(cell.fg, c.fg) << c.sgr;
    EXPECT_EQ(cell.bg, c.bg) << c.sgr;
    EXPECT_EQ(cell.blink, c.blink) << c.sgr;
  }
}

// Erasing and scrolling fill with the remote's background, as the
// terminals of hosts that colour their screens expect.
TEST(AnsiColours, ErasesAndScrollsTakeTheBackground) {
  AnsiRig rig;
  // A copy, not a reference, so that it still holds the cell as it was before the bytes came.
  const Cell status = rig.cell(25, 40);
  // Sets background 44, which is PC colour 1, then erases the screen, scrolls it with a line feed
  // on row 24 and inserts a row at the top.
  rig.feed("\x1b[44m\x1b[2J\x1b[24;1H\n\x1b[1;1H\x1b[L");
  for (int r : {1, 12, 24}) EXPECT_EQ(rig.cell(r, 40).bg, 1) << r;
  EXPECT_EQ(rig.cell(25, 40), status);  // row 25 is the program's
}

// The remote's colours are its own: the program's screens and the colours
// of its settings stay as they were.
TEST(AnsiColours, TheProgramsColoursStay) {
  AnsiRig rig;
  rig.feed("\x1b[1;31;44mX");
  EXPECT_EQ(rig.s.work.foreground, 7);
  EXPECT_EQ(rig.s.work.background, 0);
  // The screen's pen must read 7 on 0 again once the bytes are taken, so the remote's 12 on 1
  // cannot be left in it between blocks.
  EXPECT_EQ(rig.dev.screen.pen.fg, 7);
  EXPECT_EQ(rig.dev.screen.pen.bg, 0);
}

// ---- Row 25 ------------------------------------------------------------------

TEST(AnsiScreen, NothingReceivedWritesRow25) {
  AnsiRig rig;
  // Taken before the feed, so the comparison needs no knowledge of what the line says.
  const std::string help = rig.row(25);
  // Tries the ways down to row 25 one after another: addressing it directly or beyond it, erasing
  // below, scrolling both ways, 40 line ends, a character in the last cell, inserting and deleting
  // rows, a region that claims row 25, and text long enough to wrap over several rows.
  rig.feed("\x1b[25;1HX\x1b[99;1H\x1b[2J\x1b[J\x1b[2S\x1b[3T\x1b[24;1H" + numbered(1, 40) +
           "\x1b[24;80HY\x1b[L\x1b[M\x1b[24;1H\x1b[2K\x1b[1;25r\x1b[25d\nZ" +
           std::string(200, 'w'));
  EXPECT_EQ(rig.row(25), help);
  EXPECT_LE(cursor_row(rig.dev), 24);
}

// ---- Answers to the host -----------------------------------------------------

TEST(AnsiAnswers, CursorPositionAndAttributesGoOutOnTheLine) {
  struct Case {
    const char* what;
    std::string bytes;
    // Empty where the host must get no answer at all.
    std::string sent;
  };
  // The size question needs no sequence of its own: 999;999 stops at 24, 80, and the position
  // report then tells the host how large the screen is, with row 25 left out.
  const std::vector<Case> cases = {
      {"position", "\x1b[5;10H\x1b[6n", "\x1b[5;10R"},
      {"the size, as boards ask for it", "\x1b[999;999H\x1b[6n", "\x1b[24;80R"},
      {"status", "\x1b[5n", "\x1b[0n"},
      {"attributes", "\x1b[c", "\x1b[?1;0c"},
      {"attributes 0", "\x1b[0c", "\x1b[?1;0c"},
      {"secondary attributes are not answered", "\x1b[>c", ""},
  };
  for (const Case& c : cases) {
    AnsiRig rig;
    // Drops what the start may have sent, so that only the answer is compared.
    rig.com1.clear_sent();
    rig.feed(c.bytes);
    EXPECT_EQ(rig.com1.sent(), c.sent) << c.what;
  }
}

// ---- The music rule ------------------------------------------------------------

int tones(const test::RecordingSound& sound) {
  // Adds one for each sound with a frequency above 0 that is not kSilent, so that silences in the
  // recording do not count as notes.
  int n = 0;
  for (const auto& x : sound.sounds) n += x.frequency > 0 && x.frequency != kSilent;
  return n;
}

// The tune lies between ESC[M and 0x0E. T120 and L8 set tempo and length and make no sound, so C D
// E F G give five tones. The text after it goes over the "1" in row 1, and rows 2 and 3 stay,
// which shows that no line was deleted.
TEST(AnsiMusic, ABoardsTunePlaysAndTouchesNoLine) {
  AnsiRig rig;
  rig.feed(numbered(1, 3) + "\x1b[1;1H");
  rig.feed(
      "\x1b[MFT120L8CDEFG\x0e"
      "after");
  EXPECT_EQ(tones(rig.sound), 5);
  EXPECT_EQ(rig.top(3), "after\n2\n3\n");
}

TEST(AnsiMusic, ATuneSplitAcrossBlocksStillPlays) {
  AnsiRig rig;
  const std::string tune = "\x1b[MBT200O3C8D8E8\x0e!";
  // One call for each byte is the finest split there is: the tune has to be gathered across calls,
  // starting with its ESC.
  for (char c : tune) rig.feed(std::string(1, c));
  EXPECT_EQ(tones(rig.sound), 3);
  // The mark after 0x0E is shown alone in row 1, so none of the tune's letters reached the screen.
  EXPECT_EQ(rig.row(1), "!");
}

// What vi sends under TERM=ansi to delete line 2 of a file: the line goes,
// the rows below move up, and the bottom row is drawn again.
TEST(AnsiMusic, ViDeletingALineDeletesIt) {
  AnsiRig rig;
  // The byte after ESC[M is another ESC, which cannot belong to a tune. The deletion must
  // therefore be done at once, on row 2, before the cursor goes to row 24.
  rig.feed(numbered(1, 5) + "\x1b[2;1H\x1b[M\x1b[24;1H~\x1b[2;1H");
  EXPECT_EQ(rig.top(5), "1\n3\n4\n5\n\n");
  EXPECT_EQ(rig.row(24), "~");
  EXPECT_TRUE(rig.sound.sounds.empty());
  EXPECT_EQ(cursor_row(rig.dev), 2);
}

// C, A, F and E are note letters, so the text could still be a tune when it begins and is held
// back. Once it proves not to be one, the deletion comes first: "1" goes and "2" moves up to row
// 1. Then the held text is drawn over the "2". The other order would delete the text itself.
TEST(AnsiMusic, TextThatIsNoMusicAfterDl1IsShownAfterTheDeletion) {
  AnsiRig rig;
  rig.feed(numbered(1, 3) + "\x1b[1;1H\x1b[MCAFE BABE, done\x0e");
  EXPECT_EQ(rig.top(3), "CAFE BABE, done\n3\n\n");
  EXPECT_TRUE(rig.sound.sounds.empty());
}

TEST(AnsiMusic, ATuneTooLongForTheLimitIsText) {
  AnsiRig rig;
  // 300 letters are past the limit, and at 80 to a row they fill three rows and part of a fourth.
  rig.feed("\x1b[M" + std::string(300, 'C') + "\x0e");
  // Not even the letters up to the limit may sound.
  EXPECT_EQ(tones(rig.sound), 0);
  EXPECT_EQ(rig.row(1), std::string(80, 'C'));
}

// An ESC[M that nothing follows (vi waiting for the next key) is a deletion
// half a second later: the idle terminal wakes for it.
TEST(AnsiMusic, Dl1WithNothingAfterItIsCarriedOutWhenItsTimeIsUp) {
  AnsiRig rig;
  rig.feed(numbered(1, 3) + "\x1b[1;1H");
  // Sent over the line because the wait is ended by the loop's idle step, which feed() does not
  // reach.
  rig.com1.deliver("\x1b[M");
  Next next = rig.settle(go(Step::LoopTop));
  // ASSERT, because the step run below is the wait only if the loop has come to its idle step.
  ASSERT_EQ(next.step, Step::Idle);
  // The row is still there: the deletion is held back for the time being.
  EXPECT_EQ(rig.top(2), "1\n2\n");
  const int64_t before = rig.clock.now_us();
  run_step(rig.s, next);  // the idle, which ends at the deadline
  // Exactly the wait, which holds because the rig's clock has not moved between the receipt of the
  // bytes and the idle step.
  EXPECT_EQ(rig.clock.now_us() - before, kAnsiTuneWaitUs);
  EXPECT_EQ(rig.top(2), "2\n3\n");
}

// ---- The mode ------------------------------------------------------------------

TEST(AnsiToggle, AltASwitchesTheModeWithItsMessages) {
  // A plain rig, since AnsiRig would have the mode on before the first key.
  test::ProgramRig rig;
  rig.start_terminal();
  // Puts the cursor on row 5, so the two messages are to be found in rows 5 and 6.
  rig.clear_screen_at(5, 1);
  rig.press(scan::kAltA);
  EXPECT_TRUE(rig.s.ansi.on);
  EXPECT_EQ(rig.row(5), "===ANSI Operation On===");
  rig.press(scan::kAltA);
  EXPECT_FALSE(rig.s.ansi.on);
  EXPECT_EQ(rig.row(6), "===ANSI Operation Off===");
  // One beep for each switch.
  EXPECT_EQ(rig.sound.beeps(), 2);
}

TEST(AnsiToggle, TheModeAndIbm3101ModeExcludeEachOther) {
  test::ProgramRig rig;
  rig.start_terminal();
  rig.press(scan::kAltI);
  rig.press(scan::kAltA);
  EXPECT_TRUE(rig.s.ansi.on);
  EXPECT_FALSE(rig.s.ibm3101.on);
  // Alt-A has already put IBM 3101 mode off, so this press switches it on again instead of off.
  rig.press(scan::kAltI);
  EXPECT_TRUE(rig.s.ibm3101.on);
  EXPECT_FALSE(rig.s.ansi.on);
}

TEST(AnsiToggle, TheHostIsToldTheWindowHas24RowsInTheMode) {
  test::ProgramRig rig;
  rig.start_terminal();
  // Outside the mode the full 25 rows are reported; in it, row 25 is out of the host's reach and
  // must not be counted.
  EXPECT_EQ(rig.dev.line.window_rows, 25);
  rig.press(scan::kAltA);
  EXPECT_EQ(rig.dev.line.window_rows, 24);
  // Leaves the mode by way of the other one and not with Alt-A; the 25 rows have to come back on
  // this path too.
  rig.press(scan::kAltI);
  EXPECT_EQ(rig.dev.line.window_rows, 25);
}

TEST(AnsiToggle, TheHostsChoiceStartsTheMode) {
  test::ProgramRig rig;
  // Set before the start, which is when the choice is taken over into the session: the mode and
  // its UTF-8 flag are both on without a key pressed.
  rig.s.options.emulation = {true, true};
  rig.start_terminal();
  EXPECT_TRUE(rig.s.ansi.on);
  EXPECT_TRUE(rig.s.ansi.utf8);
  EXPECT_EQ(rig.dev.line.window_rows, 24);
}

// Received through the terminal loop: the capture keeps every byte as it
// came, printout prints the text shown.
TEST(AnsiLoop, CaptureKeepsTheBytesAndPrintoutPrintsTheText) {
  AnsiRig rig;
  rig.s.capture.active = true;
  rig.s.capture.file_name = "CAP.TXT";
  // The name and the active flag have to be set before this call, which opens the capture file
  // from them.
  resume_capture(rig.s);
  rig.s.printout.on = true;
  // 255 is wider than either line printed here, so the printer's width adds no line ends to the
  // output.
  printer_width(rig.dev, "LPT1:", 255);
  file_open(rig.dev, kPrintChannel, "LPT1:", FileMode::Output);
  const std::string bytes = "\x1b[1;31mred\x1b[0m line\r\n\x1b[2Knext\r\n";
  rig.com1.deliver(bytes);
  rig.settle(go(Step::LoopTop));
  // Closed before it is read: the 0x1A expected at the end is not among the received bytes but
  // comes with the closing.
  file_close(rig.dev, kCaptureChannel);
  EXPECT_EQ(rig.disk.get("CAP.TXT"), bytes + "\x1a");
  EXPECT_EQ(rig.printer.output(1), "red line\r\nnext\r\n");
  EXPECT_EQ(rig.row(1), "red line");
}

TEST(AnsiLoop, ThePrinterControllerPrintsWhatItEnclosesEvenWithPrintoutOff) {
  AnsiRig rig;
  printer_width(rig.dev, "LPT1:", 255);
  // ESC[5i starts the printing and ESC[4i ends it. The block stops just before the final "i", so
  // the half sequence must neither be printed nor shown while the rest is awaited.
  rig.com1.deliver("before\x1b[5iprinted\r\nlines\x1b[4");
  rig.settle(go(Step::LoopTop));
  rig.com1.deliver("i after");
  rig.settle(go(Step::LoopTop));
  // The enclosed text went to the printer only; on the screen the words before and after it join
  // up.
  EXPECT_EQ(rig.row(1), "before after");
  EXPECT_EQ(rig.printer.output(1), "printed\r\nlines");
  EXPECT_FALSE(rig.s.printout.on);
}

TEST(AnsiLoop, SplitScreenKeepsTheTypingLine) {
  AnsiRig rig;
  // Ctrl-Home turns on the split screen, where typing goes to row 25 and the host keeps the rows
  // above.
  rig.press(scan::kCtrlHome);
  rig.keys.type("ab");
  rig.settle(go(Step::LoopTop));
  rig.com1.deliver("\x1b[2J\x1b[5;5Hhost\x1b[1;1H");
  rig.settle(go(Step::LoopTop));
  EXPECT_EQ(rig.row(5), "    host");
  EXPECT_EQ(rig.row(25).substr(0, 2), "ab");
  // After the host's text the visible cursor returns to the typing line, while the host's own
  // position, 1, 1 from its last sequence, is kept in the saved row for its next block.
  EXPECT_EQ(cursor_row(rig.dev), 25);
  EXPECT_EQ(rig.s.prompt.saved_row, 1);
}

// The host hides the cursor (top, a full-screen editor); a command's
// dialogue shows it, and the host's next text has its way again.
TEST(AnsiLoop, ACommandShowsTheCursorTheHostHid) {
  AnsiRig rig;
  rig.com1.deliver("\x1b[?25l");
  rig.settle(go(Step::LoopTop));
  EXPECT_FALSE(rig.dev.screen.cursor_visible);
  // The return answers the dialogue, so the command is over when the cursor is checked.
  rig.press(scan::kAltW, "\r");
  EXPECT_TRUE(rig.dev.screen.cursor_visible);
  rig.com1.deliver("x");
  rig.settle(go(Step::LoopTop));
  EXPECT_FALSE(rig.dev.screen.cursor_visible);
  // Leaving the mode must show the cursor as well, or the host's wish would outlast the mode it
  // was made in.
  rig.press(scan::kAltA);
  EXPECT_TRUE(rig.dev.screen.cursor_visible);
}

// ---- Keys ----------------------------------------------------------------------

TEST(AnsiKeys, TheArrowsAndShiftTabSendWhatTerminfoAnsiSays) {
  struct Case {
    int scan;
    std::string sent;
  };
  for (const Case& c : std::vector<Case>{{scan::kUp, "\x1b[A"},
                                         {scan::kDown, "\x1b[B"},
                                         {scan::kRight, "\x1b[C"},
                                         {scan::kLeft, "\x1b[D"},
                                         {scan::kShiftTab, "\x1b[Z"}}) {
    AnsiRig rig;
    // What the start sent must not be taken for the key's bytes.
    rig.com1.clear_sent();
    rig.press(c.scan);
    EXPECT_EQ(rig.com1.sent(), c.sent) << c.scan;
  }
}

TEST(AnsiKeys, TypedCharactersBeyondAsciiGoOutAsUtf8WhenTheHostSendsIt) {
  AnsiRig rig;
  // Set on the running session without a reset: the flag has to work for the next key typed, as it
  // does again when it is cleared below.
  rig.s.ansi.utf8 = true;
  rig.com1.clear_sent();
  rig.keys.type("a\x82\xc4");
  rig.settle(go(Step::LoopTop));
  // PC character 0x82 is U+00E9 and goes out as C3 A9; 0xC4 is U+2500 and goes out as E2 94 80.
  // With the flag off, 0x82 goes out as the single byte it is.
  EXPECT_EQ(rig.com1.sent(), "a\xc3\xa9\xe2\x94\x80");
  rig.s.ansi.utf8 = false;
  rig.com1.clear_sent();
  rig.keys.type("\x82");
  rig.settle(go(Step::LoopTop));
  EXPECT_EQ(rig.com1.sent(), "\x82");
}

// ---- UTF-8 ---------------------------------------------------------------------

TEST(AnsiUtf8, ReceivedUtf8ShowsAsThePcCharacter) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string row;
    // The cursor column shows the width taken, which the row's text alone does not show at its
    // end.
    int col;
  };
  // A bad sequence shows as one block for each faulty piece. E2 94 cut short is one piece and a
  // surrogate's three bytes are one, while C0 AF is two: C0 can begin no character and AF cannot
  // stand alone. In the case with ESC inside, the block takes column 1, the cursor goes from 2 to
  // 4, and x leaves it at 5.
  const std::vector<Case> cases = {
      {"box drawing", "\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x90", "┌─┐", 4},
      {"blocks", "\xe2\x96\x88\xe2\x96\x91\xe2\x96\x92\xe2\x96\x93", "█░▒▓", 5},
      {"accented letters", "\xc3\xa9\xc3\xbc\xc3\x85", "éüÅ", 4},
      {"degree, plus-minus, squared, middle dot", "\xc2\xb0\xc2\xb1\xc2\xb2\xc2\xb7", "°±²·", 5},
      {"rounded corners look like square ones", "\xe2\x95\xad\xe2\x95\xaf", "┌┘", 3},
      {"no PC glyph", "\xe2\x82\xac", "■", 2},
      {"wide characters take two columns", "\xe4\xb8\xad|", "■ |", 4},
      {"combining marks take none", "e\xcc\x81|", "e|", 3},
      {"a malformed byte", "\xff|", "■|", 3},
      {"a character cut short", "\xe2\x94|", "■|", 3},
      {"a sequence inside a character", "\xe2\x1b[2Cx", "■  x", 5},
      {"an overlong form", "\xc0\xaf|", "■■|", 4},
      {"a surrogate", "\xed\xa0\x80|", "■|", 3},
  };
  // A rig whose host sends UTF-8, fed the bytes in the pieces given.
  auto drawn = [](std::string_view bytes, size_t cut) {
    auto rig = std::make_unique<AnsiRig>();
    rig->s.ansi.utf8 = true;
    // The reset follows the flag and has to leave it set, as the cases expect decoding.
    ansi_reset(rig->s.ansi);
    rig->feed(bytes.substr(0, cut));
    // With the cut at the full length this piece is empty, which is how the uncut drawing is made.
    rig->feed(bytes.substr(cut));
    return rig;
  };
  for (const Case& c : cases) {
    auto rig = drawn(c.bytes, c.bytes.size());
    EXPECT_EQ(rig->row(1), c.row) << c.what;
    EXPECT_EQ(cursor_col(rig->dev), c.col) << c.what;
    for (size_t cut = 1; cut < c.bytes.size(); ++cut)
      EXPECT_EQ(drawn(c.bytes, cut)->row(1), c.row) << c.what << " cut at " << cut;
  }
}

}  // namespace
}  // namespace qv
