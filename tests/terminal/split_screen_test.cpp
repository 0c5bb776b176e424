#include "terminal/split_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "devices/devices.h"
#include "devices/scan_codes.h"
#include "session/status_line.h"
#include "support/program_rig.h"

namespace qv {
namespace {

class SplitScreenTest : public ::testing::Test, public test::ProgramRig {
 protected:
  SplitScreenTest() {
    start_terminal();
    screen_clear(dev);
    draw_help_line(s);
    screen_locate(dev, 1, 1);
    keys.extended(scan::kCtrlHome);
    run();
    com1.clear_sent();
    sound.sounds.clear();
  }

  void run() { settle(go(Step::LoopTop)); }
  void type(std::string_view text) {
    keys.type(text);
    run();
  }
  void receive(std::string_view bytes) {
    com1.deliver(bytes);
    run();
  }
};

TEST_F(SplitScreenTest, SwitchingOnAnnouncesAndLeavesTheHelpLineUntilTypedOver) {
  EXPECT_TRUE(s.split.on);
  EXPECT_EQ(row(2), "===Split Screen Operation On");
  EXPECT_EQ(row(25), " " + std::string(kHelpLine));
  EXPECT_EQ(cursor_row(dev), 25);
  EXPECT_EQ(cursor_col(dev), 1);
  EXPECT_TRUE(dev.screen.cursor_visible);
  EXPECT_EQ(s.prompt.saved_row, 3);
  type("x");
  EXPECT_EQ(row(25).substr(0, 3), "x^P");
}

TEST_F(SplitScreenTest, AWordGoesOutWholeOnEnterAndTheTypingLineIsBlanked) {
  int writes = 0;
  com1.on_send([&](std::string_view) { ++writes; });
  type("hello");
  EXPECT_EQ(com1.sent(), "");
  EXPECT_EQ(row(25).substr(0, 5), "hello");
  EXPECT_EQ(s.split.column, 6);
  type("\r");
  EXPECT_EQ(com1.sent(), "hello\r");
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(row(25), "");
  EXPECT_EQ(s.split.line, "");
  // The cursor waits for the next line at its start, showing.
  EXPECT_EQ(cursor_row(dev), 25);
  EXPECT_EQ(cursor_col(dev), 1);
  EXPECT_TRUE(dev.screen.cursor_visible);
  type("a");  // the next line starts at column 1
  EXPECT_EQ(cell(25, 1).ch, 'a');
}

TEST_F(SplitScreenTest, EscapeDropsTheLine) {
  type("oops\x1b");
  EXPECT_EQ(s.split.line, "");
  EXPECT_EQ(row(25), "");
  EXPECT_EQ(cursor_col(dev), 1);
  type("\r");
  EXPECT_EQ(com1.sent(), "\r");
}

// Escape puts the typing back at column 1 at once: a key typed right after
// it, with received text shown in between, goes there.
TEST_F(SplitScreenTest, AKeyAfterEscapeAndReceivedTextGoesToColumnOne) {
  type("oops");
  com1.deliver("text");
  type("\x1bk");
  EXPECT_EQ(row(3), "text");
  EXPECT_EQ(cell(25, 1).ch, 'k');
  EXPECT_EQ(s.split.line, "k");
}

// A control character typed shows as its letter in the bright colours; the
// colours in force (here the remote's bright blinking yellow) come back
// after it, for the received text that follows.
TEST_F(SplitScreenTest, AControlCharacterTypedKeepsTheRemotesColours) {
  receive("\x1b[01;05;33ma");
  type("\x01");
  EXPECT_EQ(cell(25, 1).ch, 'A');
  EXPECT_EQ(cell(25, 1).fg, s.work.highlight);
  receive("b");
  EXPECT_EQ(row(3), "ab");
  EXPECT_EQ(cell(3, 2).fg, 14);
  EXPECT_EQ(cell(3, 2).blink, 1);
}

TEST_F(SplitScreenTest, BackspaceTakesBackOneCharacterAndNothingAtColumnOne) {
  type("\b");
  EXPECT_EQ(s.split.column, 1);
  EXPECT_EQ(row(25), " " + std::string(kHelpLine));
  type("ab\b");
  EXPECT_EQ(s.split.line, "a");
  EXPECT_EQ(s.split.column, 2);
  EXPECT_EQ(cursor_col(dev), 2);
  EXPECT_EQ(cell(25, 2).ch, ' ');
  type("c\r");
  EXPECT_EQ(com1.sent(), "ac\r");
}

TEST_F(SplitScreenTest, WithEchoOnABackspaceWipesTwoCharactersButTakesOne) {
  s.line.echo = true;
  type("abc\b");
  EXPECT_EQ(s.split.line, "ab");
  EXPECT_EQ(cell(25, 1).ch, 'a');
  EXPECT_EQ(cell(25, 2).ch, ' ');
  EXPECT_EQ(cell(25, 3).ch, ' ');
}

// The echo's backspace can bring the cursor to column 1 before the typing
// line's own: there is nothing left of it on row 25, and stepping back into
// row 24 would wrap there and scroll the received text.
TEST_F(SplitScreenTest, WithEchoOnABackspaceAtColumnOneLeavesTheReceivedTextAlone) {
  s.line.echo = true;
  for (const char* typed : {"\b", "a\b"}) {
    type(typed);
    EXPECT_EQ(row(2), "===Split Screen Operation On") << typed;
    EXPECT_EQ(s.prompt.saved_row, 3) << typed;
    EXPECT_EQ(s.prompt.saved_col, 1) << typed;
    EXPECT_EQ(cursor_row(dev), 25) << typed;
    EXPECT_EQ(s.split.line, "") << typed;
  }
  receive("more");
  EXPECT_EQ(row(3), "more");
}

// The typing line shows what is typed already; an echo written there as
// received text is would take a new row on Enter or past column 80 and
// scroll the received text.
TEST_F(SplitScreenTest, WithEchoOnTypingNeverScrollsTheReceivedText) {
  s.line.echo = true;
  s.function_keys.keys[1] = "dir\r";
  type("hi\r");
  type("x");
  keys.extended(scan::kF1);
  run();
  type("\r");
  EXPECT_EQ(com1.sent(), "hi\rxdir\r\r");
  EXPECT_EQ(row(2), "===Split Screen Operation On");
  EXPECT_EQ(s.prompt.saved_row, 3);
  EXPECT_EQ(s.prompt.saved_col, 1);
  receive("more");
  EXPECT_EQ(row(3), "more");
}

TEST_F(SplitScreenTest, AKeyStringCountsAsOneColumnAndItsReturnDoesNotSend) {
  s.function_keys.keys[1] = "dir\r";
  s.function_keys.keys[2] = "";
  keys.extended(scan::kF1);
  run();
  EXPECT_EQ(s.split.line, "dir\r");
  EXPECT_EQ(s.split.column, 2);
  EXPECT_EQ(com1.sent(), "");
  keys.extended(scan::kF2);  // unset: nothing typed, the column stays
  run();
  EXPECT_EQ(s.split.column, 2);
  type("\r");
  EXPECT_EQ(com1.sent(), "dir\r\r");
}

// A key string is shown on row 25 only: one that runs past column 79, or
// holds a carriage return or a form feed, neither scrolls nor clears the
// received text, while the line keeps every character for the Enter.
TEST_F(SplitScreenTest, AKeyStringStaysOnTheTypingLine) {
  receive("received\r\n");
  s.function_keys.keys[1] = "ABCDEFGHIJ";
  s.function_keys.keys[2] = "go\r\x0c!";
  type(std::string(74, 'x'));
  keys.extended(scan::kF1);
  run();
  EXPECT_EQ(row(25), std::string(74, 'x') + "ABCDE");
  EXPECT_EQ(cell(25, 80).ch, ' ');
  keys.extended(scan::kF2);
  run();
  EXPECT_EQ(row(25), std::string(74, 'x') + "AgoML");
  EXPECT_EQ(row(3), "received") << "nothing scrolled";
  EXPECT_EQ(row(2), "===Split Screen Operation On");
  EXPECT_EQ(row(24), "");
  type("\b\b\b");  // back to column 74
  keys.extended(scan::kF2);
  run();
  EXPECT_EQ(row(25), std::string(73, 'x') + "goML!");
  EXPECT_EQ(cell(25, 77).fg, s.work.highlight) << "the carriage return, as a bright M";
  EXPECT_EQ(row(3), "received") << "nor cleared";
  type("\r");
  EXPECT_EQ(com1.sent(), std::string(74, 'x') + "ABCDEFGHIJ" + "go" + "go\r\x0c!" + "\r")
      << "each backspace took one character back";
}

TEST_F(SplitScreenTest, AfterColumn79TypingWrapsToColumnOneAndTheLineKeepsAll) {
  const std::string long_line = std::string(79, 'a') + "b";
  type(long_line);
  EXPECT_EQ(s.split.column, 2);
  EXPECT_EQ(cell(25, 1).ch, 'b');
  EXPECT_EQ(cell(25, 79).ch, 'a');
  EXPECT_EQ(cell(25, 80).ch, ' ');
  EXPECT_EQ(row(24), "");  // nothing scrolled
  type("\r");
  EXPECT_EQ(com1.sent(), long_line + "\r");
}

TEST_F(SplitScreenTest, ReceivedTextContinuesWhereItEndedWhileALineIsTyped) {
  type("ab");
  receive("first\r\nsec");
  EXPECT_EQ(row(3), "first");
  EXPECT_EQ(row(4), "sec");
  EXPECT_EQ(cursor_row(dev), 25);
  EXPECT_EQ(cursor_col(dev), 3);
  EXPECT_TRUE(dev.screen.cursor_visible);
  type("c");
  receive("ond");
  EXPECT_EQ(row(4), "second");
  EXPECT_EQ(row(25).substr(0, 3), "abc");
  type("\r");
  EXPECT_EQ(com1.sent(), "abc\r");
}

// The typing line is row 25's alone: a key string is typed there, while a
// command writes where received text goes on, and received text follows the
// command's words; Ctrl-Home ends the mode below the received text.
TEST_F(SplitScreenTest, KeyStringsAndCommandsKeepTheReceivedTextsPlace) {
  s.function_keys.keys[1] = "xy";
  receive("first\r\n");
  type("ab");
  keys.extended(scan::kF1);
  run();
  receive("text");
  EXPECT_EQ(row(4), "text");
  EXPECT_EQ(row(25).substr(0, 4), "abxy");
  keys.extended(scan::kAltM);
  run();
  EXPECT_EQ(row(5), "===MESSAGES ON===");
  EXPECT_EQ(row(25).substr(0, 4), "abxy");
  EXPECT_EQ(cursor_row(dev), 25);
  EXPECT_EQ(cursor_col(dev), 4);
  receive("more");
  EXPECT_EQ(row(6), "more");
  keys.extended(scan::kCtrlHome);
  run();
  // The line end after the blanked row 25 scrolls the text up by one row.
  EXPECT_EQ(row(5), "more");
  EXPECT_EQ(row(6), "");
  EXPECT_EQ(row(7), "===Split Screen Operation Off");
}

TEST_F(SplitScreenTest, InIbm3101ModeReceivedTextIsNotWrittenOnTheTypingLine) {
  s.ibm3101.on = true;
  type("ab");
  receive("XY");
  EXPECT_EQ(row(3), "XY");
  EXPECT_EQ(row(25).substr(0, 3), "abP");
  type("\r");
  EXPECT_EQ(com1.sent(), "ab\r");
}

TEST_F(SplitScreenTest, ReceivedTextFollowsTheWordsOf3101ModeSwitchedOn) {
  receive("first\r\n");
  keys.extended(scan::kAltI);
  run();
  EXPECT_EQ(row(4), "===I.B.M. 3101 Operation On");
  receive("XY");
  EXPECT_EQ(row(4), "===I.B.M. 3101 Operation On");
  EXPECT_EQ(row(5), "XY");
}

TEST_F(SplitScreenTest, SwitchingOffDropsTheLineAndClearsTheTypingLine) {
  type("unsent");
  receive("text");
  keys.extended(scan::kCtrlHome);
  run();
  EXPECT_FALSE(s.split.on);
  EXPECT_EQ(s.split.line, "");
  EXPECT_EQ(com1.sent(), "");
  EXPECT_EQ(row(25), "");
  EXPECT_EQ(sound.beeps(), 1);
  EXPECT_NE(screen().find("===Split Screen Operation Off"), std::string::npos);
  EXPECT_TRUE(dev.screen.cursor_visible);
  type("k");  // typed keys go out at once again
  EXPECT_EQ(com1.sent(), "k");
}

// A line that is not open is told where received text goes on: the typing
// line ends at column 79 and would scroll the received text.
TEST_F(SplitScreenTest, ALineThatIsNotOpenIsToldAboveTheTypingLine) {
  receive("before\r");
  line_close(dev);
  type("ab\r");
  EXPECT_EQ(row(3), "before");
  EXPECT_EQ(row(4), "<<LINE NOT OPEN>>");
  EXPECT_EQ(row(25), "");
  EXPECT_EQ(cursor_row(dev), 25);
  EXPECT_EQ(cursor_col(dev), 1);
  EXPECT_EQ(s.prompt.saved_row, 4);
  EXPECT_EQ(s.prompt.saved_col, 18);
}

}  // namespace
}  // namespace qv
