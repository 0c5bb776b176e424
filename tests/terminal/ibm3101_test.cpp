/*
 * Tests the IBM 3101 emulation at two levels. The engine tests feed single bytes to a function
 * that keeps only an escape state and a tracked cursor and answers with an action for the screen.
 * The fixture's tests send bytes and keys through the terminal loop and look at the screen, the
 * capture file and the session. There the host's position is kept in the saved row and column of
 * the prompt, which tests set to choose where the next bytes begin.
 */
#include "terminal/ibm3101.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/channels.h"
#include "devices/devices.h"
#include "devices/scan_codes.h"
#include "support/program_rig.h"
#include "terminal/ibm3101_engine.h"

namespace qv {
namespace {

using A = Ibm3101Action;

// ---- The engine --------------------------------------------------------------

struct EngineCase {
  const char* what;
  Ibm3101Cursor from;
  std::string bytes;
  Ibm3101Cursor to;
  // One action for each byte, None included, so the list is as long as the bytes.
  std::vector<A> actions;
  // 0 is text, the usual end of a case; the case that stops after ESC Y is left at 2, waiting for
  // its row byte.
  int escape = 0;  // the state after the bytes
};

// State and cursor are the caller's and are changed in place, so the caller can check them after
// the last byte.
std::vector<A> feed_all(int& escape, Ibm3101Cursor& at, std::string_view bytes) {
  std::vector<A> actions;
  for (char c : bytes) actions.push_back(ibm3101_feed(escape, at, static_cast<uint8_t>(c)));
  return actions;
}

TEST(Ibm3101Engine, TheControlSetMovesTheTrackedCursor) {
  // After ESC Y each position byte counts from 0x1F: "%" is 0x25 and gives row 6, "*" is 0x2A and
  // gives column 11. 0x38 and 0x6F reach the last cell, 25, 80, and a value outside the screen
  // becomes 1. Text wraps from column 80 to the next row, but on row 25 only the column goes back
  // to 1. The ignored controls include a zero byte, so that string is given its length.
  const std::vector<EngineCase> cases = {
      {"escape Y % *", {3, 3}, "\x1bY%*", {6, 11}, {A::None, A::None, A::None, A::Place}},
      {"escape Y, row below blank",
       {3, 3},
       "\x1bY\x1f!",
       {1, 2},
       {A::None, A::None, A::None, A::Place}},
      {"escape Y, beyond the screen",
       {3, 3},
       "\x1bY\x7f\x7f",
       {1, 1},
       {A::None, A::None, A::None, A::Place}},
      {"escape Y, last cell",
       {3, 3},
       "\x1bY\x38\x6f",
       {25, 80},
       {A::None, A::None, A::None, A::Place}},
      {"escape Y half", {3, 3}, "\x1bY", {3, 3}, {A::None, A::None}, 2},
      {"escape A",
       {5, 7},
       "\x1b"
       "A",
       {4, 7},
       {A::None, A::Place}},
      {"escape A at the top",
       {1, 7},
       "\x1b"
       "A",
       {1, 7},
       {A::None, A::Place}},
      {"escape B at the bottom",
       {25, 7},
       "\x1b"
       "B",
       {25, 7},
       {A::None, A::Place}},
      {"escape C",
       {5, 80},
       "\x1b"
       "C",
       {6, 1},
       {A::None, A::Place}},
      {"escape C at the last cell",
       {25, 80},
       "\x1b"
       "C",
       {25, 1},
       {A::None, A::Place}},
      {"escape D at home",
       {1, 1},
       "\x1b"
       "D",
       {1, 80},
       {A::None, A::Place}},
      {"escape D",
       {5, 1},
       "\x1b"
       "D",
       {4, 80},
       {A::None, A::Place}},
      {"escape J", {10, 5}, "\x1bJ", {10, 5}, {A::None, A::EraseToEnd}},
      {"escape, other", {10, 5}, "\x1bq", {10, 5}, {A::None, A::None}},
      {"escape escape",
       {10, 5},
       "\x1b\x1b"
       "A",
       {10, 6},
       {A::None, A::None, A::Write}},
      {"5", {10, 5}, "\x05", {10, 1}, {A::Place}},
      {"line feed", {10, 5}, "\n", {11, 5}, {A::Place}},
      {"22", {10, 5}, "\x16", {11, 5}, {A::Place}},
      {"line feed on 25", {25, 5}, "\n", {25, 5}, {A::NewRow}},
      {"backspace", {10, 5}, "\b", {10, 4}, {A::Place}},
      {"backspace at column 1", {10, 1}, "\b", {10, 1}, {A::None}},
      {"28", {10, 5}, "\x1c", {10, 6}, {A::Place}},
      {"28 at column 80", {10, 80}, "\x1c", {10, 80}, {A::None}},
      {"30", {10, 5}, "\x1e", {1, 1}, {A::Place}},
      {"12", {10, 5}, "\x0c", {1, 1}, {A::Clear}},
      {"ignored",
       {10, 5},
       std::string("\r\a\t\x00\x1f", 5),
       {10, 5},
       {A::None, A::None, A::None, A::None, A::None}},
      {"text wraps", {10, 79}, "ab", {11, 1}, {A::Write, A::Write}},
      {"a blank is text", {10, 5}, "A B", {10, 8}, {A::Write, A::Write, A::Write}},
      {"text at the end", {25, 80}, "\x7f", {25, 1}, {A::Write}},
  };
  for (const EngineCase& c : cases) {
    // Names the case in each failure below, including those of the cursor and the state.
    SCOPED_TRACE(c.what);
    int escape = 0;
    Ibm3101Cursor at = c.from;
    EXPECT_EQ(feed_all(escape, at, c.bytes), c.actions);
    EXPECT_EQ(at.row, c.to.row);
    EXPECT_EQ(at.col, c.to.col);
    EXPECT_EQ(escape, c.escape);
  }
}

TEST(Ibm3101Engine, OutOfRangeStateIsBroughtIntoRange) {
  // 9 is no state the engine knows, so the byte is taken as text. The cursor 0, 200 is read as 1,
  // 80; writing there wraps it to 2, 1.
  int escape = 9;
  Ibm3101Cursor at{0, 200};
  EXPECT_EQ(ibm3101_feed(escape, at, 'x'), A::Write);
  EXPECT_EQ(escape, 0);
  EXPECT_EQ(at.row, 2);
  EXPECT_EQ(at.col, 1);
}

// ---- Received through the terminal loop -----------------------------------------

class Ibm3101Test : public ::testing::Test, public test::ProgramRig {
 protected:
  // Switches the mode on with its key, then removes the traces: the message on the screen, the
  // beep and the bytes sent. The saved position has to be set as well, because clearing the screen
  // does not move the host's tracked cursor.
  Ibm3101Test() {
    start_terminal();
    keys.extended(scan::kAltI);
    run();
    screen_clear(dev);
    s.prompt.saved_row = 1;
    s.prompt.saved_col = 1;
    com1.clear_sent();
    sound.sounds.clear();
  }

  void run() { settle(go(Step::LoopTop)); }
  void receive(std::string_view bytes) {
    com1.deliver(bytes);
    run();
  }
  // Writes straight into the cells of page 0, so neither the cursor nor a scroll is involved and
  // the last cell can be filled too. Colours stay as they are.
  void fill_screen(char c) {
    ScreenPage& p = dev.screen.pages[0];
    for (ScreenRow& r : p.store)
      for (Cell& cell : r) cell.ch = static_cast<uint8_t>(c);
  }
};

TEST_F(Ibm3101Test, ALineFeedMovesDownAndKeepsTheColumnAndReturnIsIgnored) {
  // "A" leaves the cursor at 1, 2. The return does nothing and the line feed goes to 2, 2, so "B"
  // stands in column 2 and the cursor ends at 2, 3.
  receive("A\r\nB");
  EXPECT_EQ(row(1), "A");
  EXPECT_EQ(row(2), " B");
  EXPECT_EQ(s.prompt.saved_row, 2);
  EXPECT_EQ(s.prompt.saved_col, 3);
}

TEST_F(Ibm3101Test, SequencesSplitAcrossBlocksAreCompleted) {
  const std::string bytes =
      "\x1bY%*X\x1b"
      "AY";
  // Starts at 0 and includes the full length, so an empty block before or after the bytes is tried
  // as well.
  for (size_t cut = 0; cut <= bytes.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    // The tracked cursor is left where the last round put it, which does no harm since the bytes
    // begin with an absolute position.
    screen_clear(dev);
    receive(bytes.substr(0, cut));
    receive(bytes.substr(cut));
    EXPECT_EQ(cell(6, 11).ch, 'X');
    // X at 6, 11 moves the cursor to 6, 12, and ESC A takes it up one row, so Y belongs at 5, 12.
    EXPECT_EQ(cell(5, 12).ch, 'Y');
    EXPECT_EQ(s.ibm3101.escape, 0);
  }
}

TEST_F(Ibm3101Test, ScreenCodesDelAndLineFeedsAreNotTheNormalDisplays) {
  s.capture.active = true;
  s.capture.file_name = "CAP.TXT";
  file_open(dev, kCaptureChannel, "CAP.TXT", FileMode::Append);
  receive("\x1b[2Ja\x7f");
  EXPECT_EQ(row(1), "2Ja\u2302");  // escape "[" is ignored; DEL is drawn
  // In the normal display ESC [ would begin a screen code; here the collecting must not start, or
  // it would swallow the text that follows.
  EXPECT_FALSE(s.screen_codes.collecting);
  file_close(dev, kCaptureChannel);
  // The capture holds the bytes as received, including those the screen ignored; the 0x1A is added
  // when the file is closed.
  EXPECT_EQ(disk.get("CAP.TXT"), "\x1b[2Ja\x7f\x1a");
}

TEST_F(Ibm3101Test, EraseToTheEndBlanksWithoutScrolling) {
  struct Case {
    int row, col;
  };
  // The positions are the middle of a row, the start of row 24, row 25 itself and home, where
  // nearly the whole screen goes.
  for (Case c : {Case{10, 5}, Case{24, 1}, Case{25, 5}, Case{1, 1}}) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
    fill_screen('x');
    // Sets the position the host is taken to be at; the screen's own cursor is not what the
    // erasing starts from.
    s.prompt.saved_row = c.row;
    s.prompt.saved_col = c.col;
    receive("\x1bJ");
    for (int r = 1; r <= 25; ++r) {
      for (int col = 1; col <= 80; ++col) {
        // The last cell, 25, 80, keeps its "x": from 25, 5 only columns 5 to 79 of that row become
        // blank. The "x" cells elsewhere show that no row has moved.
        bool erased = (r > c.row || (r == c.row && col >= c.col)) && !(r == 25 && col == 80);
        ASSERT_EQ(cell(r, col).ch, erased ? ' ' : 'x') << r << "," << col;
      }
    }
    EXPECT_EQ(cursor_row(dev), c.row);
    EXPECT_EQ(cursor_col(dev), c.col);
    EXPECT_TRUE(dev.screen.cursor_visible);
  }
}

TEST_F(Ibm3101Test, HomeClearAndLineFeedOnTheLastRow) {
  // The form feed wipes "abc" and goes home, so "d" stands at 1, 1. The literal is split because
  // "d" would be read as part of the hex escape.
  receive(
      "abc\x0c"
      "d");
  EXPECT_EQ(row(1), "d");
  s.prompt.saved_row = 25;
  // Here the two cursors differ: the tracked one is on row 25, the screen's own at 24, 1. The text
  // lands on row 24, and the line feed asks for a new row, since the tracked cursor can go no
  // lower.
  screen_locate(dev, 24, 1);
  receive("top\n");
  EXPECT_EQ(row(23), "top");  // the screen's own new row scrolled rows 1-24
  EXPECT_EQ(s.prompt.saved_row, 25);
}

TEST_F(Ibm3101Test, AltISwitchesOffAndOnAndTheEscapeStateSurvives) {
  // Leaves half a sequence pending while the mode is switched off and on again.
  receive("\x1b");
  keys.extended(scan::kAltI);
  run();
  EXPECT_FALSE(s.ibm3101.on);
  // The fixture has dropped the beep of its own switch, so only this one counts.
  EXPECT_EQ(sound.beeps(), 1);
  EXPECT_EQ(row(1), "===I.B.M. 3101 Operation Off");
  keys.extended(scan::kAltI);
  run();
  EXPECT_TRUE(s.ibm3101.on);
  EXPECT_EQ(row(2), "===I.B.M. 3101 Operation On");
  s.prompt.saved_row = 10;
  receive("A");  // the escape before the switching: cursor up
  EXPECT_EQ(s.prompt.saved_row, 9);
  EXPECT_EQ(cursor_row(dev), 9);
}

TEST_F(Ibm3101Test, TheCursorKeysSendTheControlCharacters) {
  // The keys are queued together and handled in one run, so the bytes must come out in the same
  // order: up 1E, home 0B, down 1F, left 1D, right 1C.
  for (int scan : {scan::kUp, scan::kHome, scan::kDown, scan::kLeft, scan::kRight})
    keys.extended(scan);
  run();
  EXPECT_EQ(com1.sent(), "\x1e\x0b\x1f\x1d\x1c");
}

}  // namespace
}  // namespace qv
