/*
 * Checks the line editor for typed replies, the use of row 25, and the reopening of the capture,
 * transmission and printout channels. These functions share the session's prompt state: the reply
 * and its limit, the status text, and a saved cursor position that some of them return to. The
 * tests therefore set up that state, call a function directly instead of running the terminal
 * loop, and then look at the state, the screen and the files.
 */
#include "terminal/prompt.h"

#include <gtest/gtest.h>

#include <string>

#include "devices/devices.h"
#include "support/program_rig.h"
#include "terminal/terminal_loop.h"

namespace qv {
namespace {

class PromptTest : public ::testing::Test, public test::ProgramRig {
 protected:
  PromptTest() {
    start_terminal();
    // Replies are echoed from here, which is why the expected rows begin with four blanks.
    screen_locate(dev, 20, 5);
  }
};

TEST_F(PromptTest, AReplyRefusesKeysPastItsLimitAndBackspaceOnNothing) {
  // The second backspace takes away "b", which makes room again, so "d" is accepted as the second
  // character.
  keys.type("\b").type("abc").type("\b").type("d").enter();
  read_reply(s, 2);
  EXPECT_EQ(s.prompt.reply, "ad");
  EXPECT_EQ(sound.beeps(), 2);  // backspace on nothing, then "c"
  EXPECT_EQ(row(20), "    ad");
  EXPECT_EQ(s.prompt.reply_limit, 2);
}

TEST_F(PromptTest, ControlCharactersShowBrightAndTheSubstituteStoresAReturn) {
  // The two-byte key is stored as a single zero byte. Codes 1 and 0 are shown as the character 64
  // places higher, "A" and "@", while "}" keeps its look on screen but is stored as a return.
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
TEST_F(PromptTest, AReplyWaitsForItsKeyWithoutSpinningWhileTheRemoteTalks) {
  com1.deliver("chatter from the remote");
  // The key comes 100 ticks later, so the editor has to wait with received bytes already in the
  // buffer.
  keys.at_tick(clock.ticks() + 100).type("a").enter();
  int waits = 0;
  clock.on_wait = [&] {
    // Throwing gets the test out of a loop that might otherwise never reach the key.
    if (++waits > 100) throw std::runtime_error("the editor spins while bytes wait");
  };
  EXPECT_NO_THROW(read_reply(s, 5));
  EXPECT_EQ(s.prompt.reply, "a");
  // Asking for a reply must not consume what the remote has sent.
  EXPECT_EQ(com1.undelivered(), std::string_view("chatter from the remote").size());
}

TEST_F(PromptTest, AScanCodeStillOwedByWaitKeyIsNotTakenAsTyped) {
  keys.extended(59).type("a").enter();
  ASSERT_EQ(wait_key(dev), 0);  // F1's scan code, 59 (";"), is left owing
  // Were the owed code taken as typed, the reply would be ";a".
  read_reply(s, 5);
  EXPECT_EQ(s.prompt.reply, "a");
}

TEST_F(PromptTest, AnExtendedKeyBeepsAndLeavesTheReply) {
  // As characters, 72 and 59 would be "H" and ";". Each key gives one beep and adds nothing.
  keys.type("x").extended(72).extended(59).enter();
  read_reply(s, 5);
  EXPECT_EQ(s.prompt.reply, "x");
  EXPECT_EQ(sound.beeps(), 2);
}

TEST_F(PromptTest, EditingCanContinueATextAlreadyShown) {
  screen_put(dev, "B:FILE");
  // The reply must match the text already on the screen, and the limit is set by hand because
  // continue_reply takes none. After two backspaces X and T fill the six places again; R and A are
  // refused with a beep.
  s.prompt.reply = "B:FILE";
  s.prompt.reply_limit = 6;
  keys.type("\b\bXTRA").enter();
  continue_reply(s);
  EXPECT_EQ(s.prompt.reply, "B:FIXT");
  EXPECT_EQ(sound.beeps(), 2);
  upper_reply(s);
  // The braces follow "z" in the character set, so they show that the conversion stops at the
  // right place.
  s.prompt.reply = "ab{z}9";
  upper_reply(s);
  EXPECT_EQ(s.prompt.reply, "AB{Z}9");
}

TEST_F(PromptTest, TheStatusLineShowsAtMost78CharactersAndGivesTheCursorBack) {
  // Of these 100 characters 78 are kept: 70 m and the digits 0 to 7. With the arrow in column 1
  // the text ends at column 79.
  s.prompt.status_text = std::string(70, 'm') + "0123456789" + std::string(20, 'z');
  show_status(s);
  EXPECT_EQ(s.prompt.status_text.size(), 78u);
  EXPECT_EQ(row(25), "►" + std::string(70, 'm') + "01234567");
  EXPECT_EQ(cell(25, 1).fg, s.work.highlight);
  EXPECT_EQ(cell(25, 2).fg, s.work.background);
  EXPECT_EQ(cell(25, 2).bg, s.work.foreground);
  EXPECT_EQ(cell(25, 79).bg, s.work.foreground);
  EXPECT_EQ(cursor_row(dev), 20);
  EXPECT_EQ(cursor_col(dev), 5);
  s.prompt.status_text = "short";
  show_status(s);
  EXPECT_EQ(row(25), "►short");
  EXPECT_EQ(cell(25, 79).bg, s.work.foreground);  // blanks to 78 characters, reversed
}

TEST_F(PromptTest, EraseReachesBackOverARowBoundary) {
  screen_locate(dev, 4, 80);
  screen_put(dev, "Q");
  screen_locate(dev, 5, 1);
  erase_char(s);
  EXPECT_EQ(screen_char_at(dev, 4, 80), ' ');
  EXPECT_EQ(cursor_row(dev), 4);
  EXPECT_EQ(cursor_col(dev), 80);
}

TEST_F(PromptTest, TheHelpLineOrABlankRow) {
  // draw_help_line leaves the cursor at the saved position, whether it draws the line or a blank
  // row.
  s.prompt.saved_row = 7;
  s.prompt.saved_col = 3;
  s.work.help_line_on = false;
  draw_help_line(s);
  EXPECT_EQ(row(25), "");
  EXPECT_EQ(cursor_row(dev), 7);
  EXPECT_EQ(cursor_col(dev), 3);
  s.work.help_line_on = true;
  draw_help_line(s);
  EXPECT_EQ(row(25), " " + std::string(kHelpLine));
  EXPECT_EQ(cell(25, 1).bg, s.work.background);
  EXPECT_EQ(cell(25, 2).bg, s.work.foreground);
}

TEST_F(PromptTest, RestoreStatusLeavesTheHelpLineAloneWhileAnAltStringIsSet) {
  s.work.help_line_on = false;
  draw_help_line(s);
  s.work.help_line_on = true;
  s.term.alt_strings[4] = "hello";
  screen_locate(dev, 12, 9);
  restore_status(s);
  // Each string has eight columns, the number included: "5hello" and two blanks. Index 4 is the
  // string shown under 5.
  EXPECT_EQ(row(25), "1       2       3       4       5hello  6       7       8       9       0")
      << "the strip instead of the help line";
  // Unlike draw_help_line, restore_status saves the current cursor position itself before it
  // draws.
  EXPECT_EQ(s.prompt.saved_row, 12);
  EXPECT_EQ(cursor_col(dev), 9);
  s.term.alt_strings[4].clear();
  restore_status(s);
  EXPECT_EQ(row(25), " " + std::string(kHelpLine));
}

TEST_F(PromptTest, ChannelThreeGoesToTheTransmissionAndPrintoutWaits) {
  disk.put("SEND.TXT", std::string(300, 's'));
  s.term.printout_on = true;
  s.transfer.transmit_active = true;
  s.transfer.transmit_file_name = "SEND.TXT";
  // Printout and transmission share channel 3. With both switched on, the file to transmit gets
  // it.
  resume_printout(s);
  EXPECT_EQ(record_get(dev, 3, 1), std::string(128, 's'));
  s.term.print_buffer = "never printed\r";
  flush_printout(s);
  EXPECT_EQ(printer.output(1), "");
  // The waiting text is dropped, not kept for later, and none of it reaches the file being sent.
  EXPECT_EQ(s.term.print_buffer, "");
  EXPECT_EQ(disk.get("SEND.TXT"), std::string(300, 's'));

  s.transfer.transmit_active = false;
  // With the transmission over, the same call gives the channel to the printer, which receives a
  // line feed after the return.
  resume_printout(s);
  s.term.print_buffer = "printed\r";
  flush_printout(s);
  EXPECT_EQ(printer.output(1), "printed\r\n");
}

TEST_F(PromptTest, ResumeCaptureReopensTheCaptureForAppending) {
  disk.put("CAP.TXT", "old\x1a");
  s.transfer.capture_active = true;
  s.transfer.capture_file_name = "CAP.TXT";
  resume_capture(s);
  // Appending starts over the old end-of-file mark, so no 0x1A is left between "old" and "new".
  file_write(dev, 2, "new");
  s.transfer.capture_active = false;
  // With capture switched off, the same call closes the channel and leaves it closed.
  resume_capture(s);
  EXPECT_FALSE(file_is_open(dev, 2));
  EXPECT_EQ(disk.get("CAP.TXT"), "oldnew\x1a");
}

}  // namespace
}  // namespace qv
