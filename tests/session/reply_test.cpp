/*
 * Checks the editor for typed replies: read_reply starts an empty reply with a limit,
 * continue_reply goes on with one already on the screen, and both end at Return. The text is kept
 * in s.prompt.reply while the echo goes to the cursor, so the tests compare the stored reply, the
 * row shown and the beeps for refused keys.
 */
#include "session/reply.h"

#include <gtest/gtest.h>

#include <string>

#include "devices/devices.h"
#include "support/program_rig.h"

namespace qv {
namespace {

class ReplyTest : public ::testing::Test, public test::ProgramRig {
 protected:
  ReplyTest() {
    start_terminal();
    screen_locate(dev, 20, 5);
  }
};

TEST_F(ReplyTest, AReplyRefusesKeysPastItsLimitAndBackspaceOnNothing) {
  // The first backspace finds nothing and beeps; "a" and "b" fill the limit of 2, so "c" beeps;
  // the second backspace removes "b", and "d" takes its place.
  keys.type("\b").type("abc").type("\b").type("d").enter();
  read_reply(s, 2);
  EXPECT_EQ(s.prompt.reply, "ad");
  EXPECT_EQ(sound.beeps(), 2);  // backspace on nothing, then "c"
  EXPECT_EQ(row(20), "    ad");
  EXPECT_EQ(s.prompt.reply_limit, 2);
}

TEST_F(ReplyTest, ControlCharactersShowBrightAndTheSubstituteStoresAReturn) {
  // A control code shows as the bright character 64 places higher: 1 as A, 0 as @. The substitute
  // is echoed as typed but stored as a return, and Escape shows as an arrow in the normal colour.
  keys.type("\x01}").key(std::string("\0\x03", 2)).type("\x1b").enter();
  read_reply(s, 10);
  EXPECT_EQ(s.prompt.reply, std::string("\x01\r\0\x1b", 4));
  EXPECT_EQ(row(20), "    A}@←");
  EXPECT_EQ(cell(20, 5).fg, s.work.highlight);
  EXPECT_EQ(cell(20, 6).fg, s.work.foreground);
  EXPECT_EQ(cell(20, 7).fg, s.work.highlight);
  EXPECT_EQ(cell(20, 8).fg, s.work.foreground);
  EXPECT_EQ(sound.beeps(), 0);
}

// Received bytes wait in the buffer while the user answers: they must not
// wake the editor again and again until the key comes.
TEST_F(ReplyTest, AReplyWaitsForItsKeyWithoutSpinningWhileTheRemoteTalks) {
  com1.deliver("chatter from the remote");
  keys.at_tick(clock.ticks() + 100).type("a").enter();
  int waits = 0;
  clock.on_wait = [&] {
    // Throwing from the hook breaks off a loop that would otherwise never end.
    if (++waits > 100) throw std::runtime_error("the editor spins while bytes wait");
  };
  EXPECT_NO_THROW(read_reply(s, 5));
  EXPECT_EQ(s.prompt.reply, "a");
  EXPECT_EQ(com1.undelivered(), std::string_view("chatter from the remote").size());
}

TEST_F(ReplyTest, AScanCodeStillOwedByWaitKeyIsNotTakenAsTyped) {
  keys.extended(59).type("a").enter();
  ASSERT_EQ(wait_key(dev), 0);  // F1's scan code, 59 (";"), is left owing
  read_reply(s, 5);
  EXPECT_EQ(s.prompt.reply, "a");
}

TEST_F(ReplyTest, AnExtendedKeyBeepsAndLeavesTheReply) {
  keys.type("x").extended(72).extended(59).enter();
  read_reply(s, 5);
  EXPECT_EQ(s.prompt.reply, "x");
  EXPECT_EQ(sound.beeps(), 2);
}

TEST_F(ReplyTest, EditingCanContinueATextAlreadyShown) {
  screen_put(dev, "B:FILE");
  s.prompt.reply = "B:FILE";
  // continue_reply takes no limit of its own, so it must be set beforehand. Two backspaces leave
  // "B:FI", X and T fill the six places, and R and A are refused with a beep each.
  s.prompt.reply_limit = 6;
  keys.type("\b\bXTRA").enter();
  continue_reply(s);
  EXPECT_EQ(s.prompt.reply, "B:FIXT");
  EXPECT_EQ(sound.beeps(), 2);
  upper_reply(s);
  // The braces come right after the letters in ASCII, so they show that only a to z are changed.
  s.prompt.reply = "ab{z}9";
  upper_reply(s);
  EXPECT_EQ(s.prompt.reply, "AB{Z}9");
}

TEST_F(ReplyTest, EraseReachesBackOverARowBoundary) {
  screen_locate(dev, 4, 80);
  screen_put(dev, "Q");
  screen_locate(dev, 5, 1);
  erase_char(s);
  EXPECT_EQ(screen_char_at(dev, 4, 80), ' ');
  EXPECT_EQ(cursor_row(dev), 4);
  EXPECT_EQ(cursor_col(dev), 80);
}

}  // namespace
}  // namespace qv
