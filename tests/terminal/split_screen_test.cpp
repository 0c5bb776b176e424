#include "terminal/split_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "devices/devices.h"
#include "devices/scan_codes.h"
#include "support/program_rig.h"
#include "terminal/prompt.h"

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

}  // namespace
}  // namespace qv
