#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "devices/devices.h"
#include "support/recording_sound.h"
#include "support/scripted_keyboard.h"
#include "support/virtual_clock.h"

namespace qv {
namespace {

class KeyboardTest : public ::testing::Test {
 protected:
  KeyboardTest() {
    dev_.clock = &clock_;
    dev_.keyboard = &keys_;
    dev_.sound = &sound_;
  }

  // Collects the row without its trailing blanks. On a blank row find_last_not_of gives npos, and
  // npos + 1 wraps to 0, so the result is empty.
  std::string row_text(int row) {
    std::string s;
    for (int c = 1; c <= kScreenCols; ++c) s += static_cast<char>(screen_char_at(dev_, row, c));
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }

  // Declared first because the keyboard and the sound are built with it.
  test::VirtualClock clock_;
  test::ScriptedKeyboard keys_{clock_};
  test::RecordingSound sound_{clock_};
  Devices dev_;
};

TEST_F(KeyboardTest, PollKeyReturnsAtOnceWithWhatIsThere) {
  EXPECT_EQ(poll_key(dev_), "");
  keys_.type("A").extended(59).type("\x03");
  EXPECT_EQ(poll_key(dev_), "A");
  // An extended key comes as a zero byte and its code, 59 being 0x3b; the length 2 keeps the zero
  // from ending the expected string.
  EXPECT_EQ(poll_key(dev_), std::string("\0\x3b", 2));
  EXPECT_EQ(poll_key(dev_), "\x03");  // Ctrl-Break
  EXPECT_EQ(poll_key(dev_), "");
  EXPECT_EQ(clock_.now_us(), 0);
}

TEST_F(KeyboardTest, WaitKeyWaitsAndHandsAnExtendedKeyOutInTwoCalls) {
  keys_.at_tick(100).extended(59).type("a");
  EXPECT_EQ(wait_key(dev_), 0);
  EXPECT_EQ(clock_.now_us(), ticks_to_us(100));
  EXPECT_EQ(wait_key(dev_), 59);
  EXPECT_EQ(wait_key(dev_), 'a');
  EXPECT_EQ(keys_.pending(), 0u);
}

// The Alt-X question takes one wait_key; F1 pressed there must not come back
// at the terminal as a typed ";".
TEST_F(KeyboardTest, PollKeyDropsTheScanCodeWaitKeyStillOwes) {
  keys_.extended(59).type("x");
  EXPECT_EQ(wait_key(dev_), 0);
  EXPECT_EQ(poll_key(dev_), "x");
  EXPECT_EQ(poll_key(dev_), "");
}

TEST_F(KeyboardTest, WaitForKeyGivesAWholeKeyAndDropsAnOwedScanCode) {
  // wait_key takes the first key's 0 and leaves 59 owed. wait_for_key must drop that 59 and wait
  // until tick 50 for the next key, whose code 68 is the letter D.
  keys_.extended(59).at_tick(50).extended(68).type("y");
  EXPECT_EQ(wait_key(dev_), 0);
  EXPECT_EQ(wait_for_key(dev_), std::string("\0D", 2));
  EXPECT_EQ(clock_.now_us(), ticks_to_us(50));
  EXPECT_EQ(wait_for_key(dev_), "y");
}

TEST_F(KeyboardTest, ReadLineInputShowsPromptAndLineThenMovesOn) {
  screen_locate(dev_, 3, 1);
  keys_.at_tick(10).type("HELLO there").at_tick(50).enter();
  EXPECT_EQ(read_line_input(dev_).text, "HELLO there");
  EXPECT_EQ(row_text(3), "? HELLO there");
  EXPECT_EQ(cursor_row(dev_), 4);
  EXPECT_EQ(cursor_col(dev_), 1);
  EXPECT_EQ(clock_.now_us(), ticks_to_us(50));
}

TEST_F(KeyboardTest, CommaOutsideQuotesAsksAgain) {
  keys_.type("a,b").enter().type("\"a,b\" and c").enter();
  EXPECT_EQ(read_line_input(dev_).text, "\"a,b\" and c");
  EXPECT_EQ(row_text(1), "? a,b");
  EXPECT_EQ(row_text(2), "?Redo from start");
  EXPECT_EQ(row_text(3), "? \"a,b\" and c");
  EXPECT_EQ(cursor_row(dev_), 4);
}

TEST_F(KeyboardTest, CommaAfterAClosedQuoteIsRefusedToo) {
  keys_.type("\"a\",b").enter().type("ok").enter();
  EXPECT_EQ(read_line_input(dev_).text, "ok");
  EXPECT_EQ(row_text(2), "?Redo from start");
}

TEST_F(KeyboardTest, BackspaceEditsTheLineAndOtherControlKeysDoNothing) {
  keys_.type("ABX\x08").type("C\x01").enter();
  EXPECT_EQ(read_line_input(dev_).text, "ABC");
  EXPECT_EQ(row_text(1), "? ABC");
  keys_.type("\x08\x08").enter();  // backspace on an empty line erases nothing
  EXPECT_EQ(read_line_input(dev_).text, "");
  EXPECT_EQ(row_text(2), "?");
}

// Escape and Ctrl-Break give the line up; so does an extended key, which is
// handed back for the caller to act on. The next text goes on a new row.
TEST_F(KeyboardTest, EscapeCtrlBreakOrAnExtendedKeyGiveTheLineUp) {
  struct Case {
    const char* name;
    std::string key;
    std::string handed_back;
  };
  const Case cases[] = {
      {"escape", "\x1b", ""},
      {"ctrl-break", "\x03", ""},
      {"alt-x", std::string("\0-", 2), std::string("\0-", 2)},
      {"up", std::string("\0H", 2), std::string("\0H", 2)},
  };
  int row = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    keys_.type("a,b").key(c.key).type("z");
    TypedLine typed = read_line_input(dev_);
    EXPECT_FALSE(typed.text);
    EXPECT_EQ(typed.key, c.handed_back);
    EXPECT_EQ(row_text(row), "? a,b");
    EXPECT_EQ(cursor_row(dev_), row + 1);
    EXPECT_EQ(cursor_col(dev_), 1);
    EXPECT_EQ(wait_for_key(dev_), "z");  // the keys after it are not the line's
    ++row;
  }
}

TEST_F(KeyboardTest, BackspaceGoesBackOverTheRowEnd) {
  screen_locate(dev_, 5, 75);
  keys_.type("abcdef\x08\x08\x08").enter();
  EXPECT_EQ(read_line_input(dev_).text, "abc");
  EXPECT_EQ(row_text(5).substr(74), "? abc");
  EXPECT_EQ(row_text(6), "");
  EXPECT_EQ(cursor_row(dev_), 6);
  EXPECT_EQ(cursor_col(dev_), 1);
}

TEST_F(KeyboardTest, LineStopsAt255CharactersWithABeepForEachMore) {
  keys_.type(std::string(260, 'z')).enter();
  EXPECT_EQ(read_line_input(dev_).text, std::string(255, 'z'));
  EXPECT_EQ(sound_.beeps(), 5);
}

// ---- A terminal that has gone ---------------------------------------------

struct KeyRead {
  const char* name;
  // Wrapped to drop the differing return types, so that one loop can run them all.
  std::function<void(Devices&)> read;
};

const KeyRead kKeyReads[] = {
    {"poll_key", [](Devices& dev) { poll_key(dev); }},
    {"wait_key", [](Devices& dev) { wait_key(dev); }},
    {"wait_for_key", [](Devices& dev) { wait_for_key(dev); }},
    {"read_line_input", [](Devices& dev) { read_line_input(dev); }},
};

// Keys typed before the hang-up are not handed out either: nobody is there
// to have meant them.
TEST_F(KeyboardTest, AfterAHangUpEveryKeyReadEndsAtOnce) {
  EXPECT_EQ(devices_hung_up(dev_), 0);
  keys_.type("y\r").extended(45).hang_up(143);
  EXPECT_EQ(devices_hung_up(dev_), 143);
  for (const KeyRead& k : kKeyReads) {
    EXPECT_THROW(k.read(dev_), TerminalGone) << k.name;
    // The hang-up is a lasting state: the first throw does not use it up.
    EXPECT_THROW(k.read(dev_), TerminalGone) << k.name << ", again";
  }
  EXPECT_EQ(keys_.taken(), 0);
  EXPECT_EQ(clock_.now_us(), 0);
}

TEST_F(KeyboardTest, AHangUpEndsAWaitForAKey) {
  for (const KeyRead& k : kKeyReads) {
    if (k.name == std::string("poll_key")) continue;  // it never waits
    SCOPED_TRACE(k.name);
    // Fresh devices for each read, since a hang-up stays and the clock would already stand at tick
    // 50.
    test::VirtualClock clock;
    test::ScriptedKeyboard keys(clock);
    Devices dev;
    dev.clock = &clock;
    dev.keyboard = &keys;
    keys.at_tick(50).hang_up();
    EXPECT_THROW(k.read(dev), TerminalGone);
    EXPECT_EQ(clock.now_us(), ticks_to_us(50));
    EXPECT_EQ(devices_hung_up(dev), 129);
  }
}

// The line editor ignores the control keys it has no use for; a hang-up in
// the middle of a line still ends it.
TEST_F(KeyboardTest, AHangUpEndsALineBeingTyped) {
  keys_.type("ab\x01").at_tick(10).hang_up();
  EXPECT_THROW(read_line_input(dev_), TerminalGone);
  EXPECT_EQ(row_text(1), "? ab");
  EXPECT_EQ(keys_.taken(), 3);
}

}  // namespace
}  // namespace qv
