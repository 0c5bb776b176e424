#include "terminal/terminal_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/channels.h"
#include "devices/devices.h"
#include "devices/line_pump.h"
#include "devices/scan_codes.h"
#include "session/channels.h"
#include "support/program_rig.h"
#include "terminal/ansi_mode.h"

namespace qv {
namespace {

const std::string kXoff = "\x13";
const std::string kXon = "\x11";

class TerminalLoopTest : public ::testing::Test, public test::ProgramRig {
 protected:
  TerminalLoopTest() { start_terminal(); }

  void run() { settle(go(Step::LoopTop)); }
  void type_and_run(std::string_view text) {
    keys.type(text);
    run();
  }
  void receive(std::string_view bytes) {
    com1.deliver(bytes);
    run();
  }
  // Printout on a printer that does not fold lines.
  void printout_on() {
    s.printout.on = true;
    printer_width(dev, "LPT1:", 255);
    file_open(dev, kPrintChannel, "LPT1:", FileMode::Output);
  }
  void capture_on() {
    s.capture.active = true;
    s.capture.file_name = "CAP.TXT";
    resume_capture(s);
  }
  std::string captured() {
    file_close(dev, 2);
    return disk.get("CAP.TXT");
  }
};

TEST_F(TerminalLoopTest, WithEchoOffTypedKeysAreSentButNotShown) {
  type_and_run("AB\r");
  EXPECT_EQ(com1.sent(), "AB\r");
  EXPECT_EQ(row(2), "");
  EXPECT_EQ(cursor_row(dev), 2);
}

TEST_F(TerminalLoopTest, WithEchoOnTypedKeysAreShownSentAndPrinted) {
  s.line.echo = true;
  printout_on();
  type_and_run("Hi\r");
  EXPECT_EQ(com1.sent(), "Hi\r");
  EXPECT_EQ(row(2), "Hi");
  EXPECT_EQ(cursor_row(dev), 3);
  EXPECT_EQ(printer.output(1), "Hi\r\n");
}

TEST_F(TerminalLoopTest, ABackspaceIsSentAndCountedAndErasesOnlyWithEcho) {
  type_and_run("ab\b");
  EXPECT_EQ(com1.sent(), "ab\b");
  EXPECT_EQ(s.term.typed_column, 1);
  s.line.echo = true;
  type_and_run("cd\b");
  EXPECT_EQ(row(2), "c");
  EXPECT_EQ(cursor_col(dev), 2);
  EXPECT_EQ(s.term.typed_column, 2);
}

TEST_F(TerminalLoopTest, TheMarginAlarmBeepsForTenColumnsAfterTheMargin) {
  ASSERT_EQ(s.work.margin_width, 70);
  type_and_run(std::string(69, 'x'));
  EXPECT_EQ(sound.beeps(), 0);
  type_and_run(std::string(10, 'x'));
  EXPECT_EQ(sound.beeps(), 10);
  type_and_run(std::string(5, 'x'));
  EXPECT_EQ(sound.beeps(), 10);
  type_and_run("\r");
  EXPECT_EQ(s.term.typed_column, 0);

  // A key string counts its full length and beeps at most once.
  settle(margin_step(s, std::string(75, 'y')));
  EXPECT_EQ(sound.beeps(), 11);
  settle(margin_step(s, "AB\rC"));
  EXPECT_EQ(s.term.typed_column, 0);
  EXPECT_EQ(com1.sent().substr(com1.sent().size() - 4), "AB\rC");

  s.work.margin_width = 0;
  type_and_run(std::string(100, 'z'));
  EXPECT_EQ(sound.beeps(), 11);
}

TEST_F(TerminalLoopTest, ReceivedLinesShowOnceAndTheCaptureKeepsTheLineFeeds) {
  capture_on();
  receive("A\r\nB");
  EXPECT_EQ(row(2), "A");
  EXPECT_EQ(row(3).substr(0, 2), "B ");  // the reminder box goes on to the right
  EXPECT_EQ(captured(), "A\r\nB\x1a");
}

TEST_F(TerminalLoopTest, StripPairsApplyBeforeTheCaptureAndTheScreen) {
  s.line.strip_count = 2;
  s.line.strips[0] = {'\0', ""};
  s.line.strips[1] = {'x', "y"};
  capture_on();
  receive(std::string("a\0bx", 4));
  EXPECT_EQ(row(2), "aby");
  EXPECT_EQ(captured(), "aby\x1a");
}

TEST_F(TerminalLoopTest, EscapeSequencesAreCollectedNotDrawn) {
  receive("X\x1b[2JY");  // the screen cleared, and none of the four drawn
  EXPECT_EQ(screen(), "Y" + std::string(25, '\n'));
  EXPECT_FALSE(s.screen_codes.collecting);
  EXPECT_EQ(s.screen_codes.sequence, "");

  // A backspace inside a sequence erases on the screen and is not collected;
  // a sequence may span blocks.
  receive("AB\x1b[");
  EXPECT_TRUE(s.screen_codes.collecting);
  EXPECT_EQ(s.screen_codes.sequence, "\x1b[");
  receive("0\b1m C");
  EXPECT_EQ(row(1), "YA C");
  EXPECT_FALSE(s.screen_codes.collecting);
}

// A host that sends X and ESC and hangs up: the modem's own words that follow
// (its NO CARRIER, the answers to the next commands) are no part of the
// sequence, wherever the reads cut them.
TEST_F(TerminalLoopTest, TheModemsWordsEndASequenceTheRemoteLeftUnfinished) {
  const std::string no_carrier = "\r\nNO CARRIER\r\n";
  const std::string ati = "ATI\r\r\nQUORVIN telnet modem\r\n\r\nOK\r\n";
  const std::string expected = "X\nNO CARRIER\nATI\n\nQUORVIN telnet modem\n\nOK\n";
  for (size_t cut = 0; cut <= no_carrier.size(); ++cut) {
    SCOPED_TRACE(cut);
    clear_screen_at(1, 1);
    receive("X\x1b");
    ASSERT_TRUE(s.screen_codes.collecting);
    receive(no_carrier.substr(0, cut));
    receive(no_carrier.substr(cut));
    EXPECT_FALSE(s.screen_codes.collecting);
    receive(ati);
    EXPECT_EQ(rows(1, 7), expected);
  }
  // A hang-up typed to the modem: its OK after +++ and after ATH.
  clear_screen_at(1, 1);
  receive("X\x1b[");
  receive("\r\nOK\r\n");
  receive("ATH\r\r\nOK\r\n");
  EXPECT_EQ(rows(1, 5), "X\nOK\nATH\n\nOK\n");
}

TEST_F(TerminalLoopTest, AReopenedLineStartsWithNoSequence) {
  clear_screen_at(1, 1);
  receive("X\x1b[01;");
  press(scan::kAltP, "1");  // the parameters menu: set 1, the line reopened
  clear_screen_at(1, 1);
  receive("hello");
  EXPECT_EQ(row(1), "hello");
}

// In IBM 3101 mode the escape state ends so as well: ESC Y would take the
// result's CR and LF for a row and a column.
TEST_F(TerminalLoopTest, TheModemsWordsEndAnIbm3101Sequence) {
  s.ibm3101.on = true;
  clear_screen_at(1, 1);
  s.prompt.saved_row = 1, s.prompt.saved_col = 1;
  receive("X\x1bY");
  receive("\r\nNO CARRIER\r\n");
  EXPECT_EQ(s.ibm3101.escape, 0);
  EXPECT_EQ(rows(1, 2), "X\n NO CARRIER\n");
}

// In ANSI mode a sequence the remote left unfinished ends there too.
TEST_F(TerminalLoopTest, TheModemsWordsEndAnAnsiSequence) {
  const std::string no_carrier = "\r\nNO CARRIER\r\n";
  for (const char* stray : {"\x1b", "\x1b[", "\x1b[1;"}) {
    for (size_t cut = 0; cut <= no_carrier.size(); ++cut) {
      SCOPED_TRACE(std::string(stray + 1) + " cut at " + std::to_string(cut));
      ansi_enter(s);
      clear_screen_at(1, 1);
      receive(std::string("X") + stray);
      receive(no_carrier.substr(0, cut));
      receive(no_carrier.substr(cut));
      receive("OK");
      EXPECT_EQ(rows(1, 3), "X\nNO CARRIER\nOK\n");
      ansi_leave(s);
    }
  }
}

TEST_F(TerminalLoopTest, AnEndlessSequenceIsSwallowedInBoundedMemory) {
  receive("\x1b");
  for (int i = 0; i < 100; ++i) receive(std::string(200, 'q'));
  EXPECT_TRUE(s.screen_codes.collecting);
  EXPECT_LE(s.screen_codes.sequence.size(), kMaxSequence);
  EXPECT_EQ(s.screen_codes.sequence[0], '\x1b');
  EXPECT_EQ(row(2), "");
  // Past the limit nothing more is kept, wherever the block boundaries fell:
  // the final character ends the overlong sequence, which does nothing.
  receive(std::string(333, 'q') + "[05;10");
  EXPECT_LE(s.screen_codes.sequence.size(), kMaxSequence);
  receive("fZ");
  EXPECT_FALSE(s.screen_codes.collecting);
  EXPECT_EQ(row(2), "Z");
}

TEST_F(TerminalLoopTest, DelIsNotShownButReachesCaptureAndPrintout) {
  capture_on();
  printout_on();
  receive("a\x7f\x62\r");
  EXPECT_EQ(row(2), "ab");
  EXPECT_EQ(printer.output(1), "a\x7f\x62\r\n");
  EXPECT_EQ(captured(), "a\x7f\x62\r\x1a");
}

TEST_F(TerminalLoopTest, XoffGoesOutWhileTheBufferIsNearlyFullAndOneXonAfter) {
  struct Case {
    size_t bytes;
    bool xoff;
  };
  for (Case c : {Case{3968, false}, Case{3969, true}, Case{20000, true}}) {
    com1.clear_sent();
    receive(std::string(c.bytes, 'x'));
    const std::string& sent = com1.sent();
    size_t xoffs = std::count(sent.begin(), sent.end(), '\x13');
    size_t xons = std::count(sent.begin(), sent.end(), '\x11');
    EXPECT_EQ(xoffs > 0, c.xoff) << c.bytes;
    EXPECT_EQ(xons, c.xoff ? 1u : 0u) << c.bytes;
    if (c.xoff) {
      EXPECT_EQ(sent.back(), '\x11') << c.bytes;
    }
    EXPECT_FALSE(s.line_status.xoff_sent);
  }
  EXPECT_GT(std::count(com1.sent().begin(), com1.sent().end(), '\x13'),
            1);  // the flood: every pass
}

// The remote has been stopped and the block that empties the buffer is read
// in the same pass as a typed key: nothing more will arrive until XON goes
// out, so the loop must not wait for received text before sending it.
TEST_F(TerminalLoopTest, AKeyTypedAsTheLastBlockIsTakenStillGetsTheXonOut) {
  com1.deliver(std::string(4000, 'x'));
  Next next = go(Step::ReceiveStep);
  auto waiting = [&] { return 4096 - line_free(dev) + static_cast<int>(com1.undelivered()); };
  for (int passes = 0; passes < 100 && waiting() > 255; ++passes) next = run_step(s, next);
  ASSERT_EQ(next.step, Step::ReceiveStep);
  ASSERT_TRUE(s.line_status.xoff_sent);
  keys.type("k");
  next = run_step(s, next);  // the last block, then the key between blocks
  ASSERT_EQ(next.step, Step::KeyStep);
  ASSERT_EQ(waiting(), 0);
  settle(next);
  EXPECT_FALSE(s.line_status.xoff_sent);
  const std::string& sent = com1.sent();
  EXPECT_EQ(sent.substr(sent.find('k')), "k" + kXon);
}

TEST_F(TerminalLoopTest, PrintoutWritesLinesAndALongRemainder) {
  printout_on();
  receive(std::string(220, 'a'));
  EXPECT_EQ(printer.output(1), "");
  EXPECT_EQ(s.printout.buffer.size(), 220u);
  receive("b");
  EXPECT_EQ(printer.output(1), std::string(220, 'a') + "b");
  EXPECT_EQ(s.printout.buffer, "");

  receive("one\rtw\bwo\rthr");
  EXPECT_EQ(printer.output(1).substr(221), "one\r\ntwo\r\n");
  EXPECT_EQ(s.printout.buffer, "thr");
}

TEST_F(TerminalLoopTest, APrintBufferStartingWithABackspaceKeepsIt) {
  printout_on();
  s.printout.buffer = "\b" + std::string(225, 'p');
  flush_printout(s);
  EXPECT_EQ(printer.output(1), "\b" + std::string(225, 'p'));
  s.printout.buffer = "\bx\by\r";
  flush_printout(s);
  EXPECT_EQ(printer.output(1).substr(226), "\bx\by\r\n");
}

TEST_F(TerminalLoopTest, ALineThatIsNotOpenTakesNoKeysAndSaysSoOnce) {
  line_close(dev);
  type_and_run("ab");
  type_and_run("cd");
  EXPECT_EQ(com1.sent(), "");
  EXPECT_EQ(row(2), "<<LINE NOT OPEN>>");
  EXPECT_EQ(cell(2, 1).fg, s.work.highlight);
}

// The far end hangs up while the program waits: what came before is still
// shown, the failure is told once, and nothing is left for the idle to wake
// up for again and again.
TEST_F(TerminalLoopTest, ALineThatWentAwayShowsWhatCameAndTellsOnce) {
  com1.deliver("bye\r");
  line_fill(dev);
  com1.fail_next_read(57, true);
  line_fill(dev);  // the background fill meets the hang-up
  ASSERT_FALSE(line_is_open(dev));
  EXPECT_EQ(settle(go(Step::LoopTop)).step, Step::Idle);
  EXPECT_EQ(row(2), "bye");  // what came before the hang-up, then the alert
  EXPECT_EQ(row(3).substr(0, 5), "<<>> ");
  EXPECT_EQ(dev.line.received.count, 0u);
  EXPECT_EQ(dev.line.pending_failure, 0);
  type_and_run("ab");
  EXPECT_EQ(row(3).substr(0, 21), "<<>><<LINE NOT OPEN>>");
}

// More than one block waits when the device goes: every block is shown first.
TEST_F(TerminalLoopTest, TheHangUpAlertFollowsEveryBlockReceivedBeforeIt) {
  screen_clear(dev);
  com1.deliver(std::string(600, 'x') + "END");
  line_fill(dev);
  com1.fail_next_read(57, true);
  line_fill(dev);
  settle(go(Step::LoopTop));
  std::string text;
  for (int r = 1; r <= 24; ++r) text += row(r);
  EXPECT_EQ(text, std::string(600, 'x') + "END<<>>");
}

TEST_F(TerminalLoopTest, ExtendedKeysGoToTheCommandsNotTheLine) {
  keys.extended(59).extended(71);
  run();
  EXPECT_EQ(com1.sent(), "");
  EXPECT_EQ(keys.pending(), 0u);
}

TEST_F(TerminalLoopTest, KeysAreTakenBetweenReceivedBlocks) {
  com1.deliver(std::string(1000, 'r'));
  keys.type("k");
  run();
  EXPECT_EQ(com1.sent(), "k");
  EXPECT_EQ(com1.undelivered(), 0u);
}

}  // namespace
}  // namespace qv
