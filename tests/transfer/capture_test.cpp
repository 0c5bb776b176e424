/*
 * Puts received text through a capture and compares the file on disk byte for byte with what came
 * in. One Alt-R with a reply starts a capture, `receive` delivers bytes to COM1 and runs the
 * terminal loop over them, and a second Alt-R ends it. What the key does depends on the state the
 * step before left, so a running capture has to be ended before another can be started.
 */
#include "transfer/capture.h"

#include <gtest/gtest.h>

#include <string>

#include "core/channels.h"
#include "devices/scan_codes.h"
#include "transfer/transfer_rig.h"

namespace qv {
namespace {

class Capture : public test::TransferTest {
 protected:
  void start_capture(std::string_view reply = "log.txt\r") { press(scan::kAltR, reply); }
  void receive(std::string_view bytes) {
    com1.deliver(bytes);
    settle(go(Step::LoopTop));
  }
  // No reply goes with the key here: during a capture Alt-R ends it at once, while at rest it
  // would open the file prompt.
  void end_capture() { press(scan::kAltR); }
};

TEST_F(Capture, ReceivedTextGoesToTheFileAsItComes) {
  start_capture();
  receive("Hello\r\nWorld\r\n");
  // On the disk already, before the file is closed.
  EXPECT_EQ(disk.get("LOG.TXT"), "Hello\r\nWorld\r\n");
  receive("more");
  end_capture();
  EXPECT_EQ(disk.get("LOG.TXT"), "Hello\r\nWorld\r\nmore\x1a");
  EXPECT_FALSE(s.capture.active);
  EXPECT_FALSE(file_is_open(dev, kCaptureChannel));
}

// A file on a drive that allows no writing is refused at the prompt, as a
// new one is, instead of a capture that fails at its first received text;
// a file to send from it still opens.
TEST_F(Capture, AFileThatCannotBeWrittenIsRefusedAtThePrompt) {
  disk.put("OLD.TXT", "old\r\n\x1a");
  disk.set_read_only(true);
  for (const char* reply : {"old.txt\r", "new.txt\r"}) {
    SCOPED_TRACE(reply);
    fresh_screen();
    // The reply already holds one Enter; this second one cancels the prompt that comes back after
    // the refusal.
    start_capture(std::string(reply) + "\r");
    EXPECT_NE(screen().find("*** Disk is write protected. Try again.\n   specification:\n"),
              std::string::npos)
        << screen();
    EXPECT_FALSE(s.capture.active);
    EXPECT_FALSE(file_is_open(dev, kCaptureChannel));
  }
  EXPECT_EQ(disk.get("OLD.TXT"), "old\r\n\x1a");
  press(scan::kAltT, "old.txt=b\r");
  EXPECT_NE(screen().find("===END OF FILE  B:OLD.TXT==="), std::string::npos);
}

TEST_F(Capture, TheEndOfAReceiptOnTheScreenAndRow25) {
  start_capture();
  fresh_screen();
  show_status(s, " Receiving B:LOG.TXT  (ALT-R to Terminate)");
  end_capture();
  EXPECT_EQ(rows(1, 4), "\n===RECEIPT OF FILE B:LOG.TXT TERMINATED===\n\n\n");
  EXPECT_EQ(row(25), " " + std::string(kHelpLine));
}

TEST_F(Capture, AStartedAndEndedCaptureWithNothingReceived) {
  struct Case {
    const char* before;  // nullptr: no file yet
    const char* after;
  };
  // Ending leaves exactly one \x1a: "old\r\n" gains the mark, a file that already ends in it comes
  // out unchanged, and a missing or empty file becomes the mark alone.
  const Case cases[] = {
      {nullptr, "\x1a"},
      {"old\r\n\x1a", "old\r\n\x1a"},
      {"old\r\n", "old\r\n\x1a"},
      {"", "\x1a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before ? c.before : "(missing)");
    if (c.before) disk.put("EMPTY.TXT", c.before);
    start_capture("empty.txt\r");
    end_capture();
    EXPECT_EQ(disk.get("EMPTY.TXT"), std::string(c.after));
    std::remove((disk.dir() + "/EMPTY.TXT").c_str());
  }
}

TEST_F(Capture, AnExistingFileIsAppendedToOverItsMark) {
  disk.put("LOG.TXT", "first\r\n\x1a");
  start_capture();
  receive("second\r\n");
  end_capture();
  start_capture(" \r");  // the blank recalls B:LOG.TXT
  // The first end put its mark after "second\r\n"; "third" has to take that place, or \x1a would
  // be left in the middle of the text.
  receive("third");
  end_capture();
  EXPECT_EQ(disk.get("LOG.TXT"), "first\r\nsecond\r\nthird\x1a");
}

TEST_F(Capture, StrippedCharactersAreAbsentOrReplacedInTheFile) {
  s.line.strip_count = 2;
  s.line.strips[0] = {'#', ""};
  s.line.strips[1] = {'@', "*"};
  start_capture();
  // '#' is dropped and '@' becomes '*', so "a#b@c" is stored as "ab*c"; the escape sequence
  // reaches the file whole.
  receive("a#b@c\r\n\x1b[2J");
  end_capture();
  EXPECT_EQ(disk.get("LOG.TXT"), "ab*c\r\n\x1b[2J\x1a");
}

TEST_F(Capture, TheMessagesToTheRemoteOnlyWhenMessagesAreOn) {
  s.line.messages = true;
  start_capture();
  EXPECT_EQ(com1.sent(), "\x07\r===READY TO RECEIVE===\r");
  com1.clear_sent();
  end_capture();
  EXPECT_EQ(com1.sent(), "\x07\r===FILE RECEIVED===\r");
  s.line.messages = false;
  com1.clear_sent();
  start_capture();
  end_capture();
  EXPECT_EQ(com1.sent(), "");
}

TEST_F(Capture, AFullDiskEndsTheCaptureAndKeepsWhatWasWritten) {
  start_capture();
  receive("01234");
  // Three more bytes fit, then writes fail with 61: of "56789" only "567" lands, so the file holds
  // "01234567" with no \x1a after it.
  disk.fail_after_bytes(3, 61);
  receive("56789");
  EXPECT_FALSE(s.capture.active);
  EXPECT_FALSE(file_is_open(dev, kCaptureChannel));
  disk.clear_faults();
  EXPECT_EQ(disk.get("LOG.TXT"), "01234567");
  // The terminal goes on.
  receive("after");
  EXPECT_NE(screen().find("===DISK IS FULL==="), std::string::npos);
  EXPECT_NE(screen().find("after"), std::string::npos);
}

TEST_F(Capture, TheBlockThatFillsTheDiskIsStillShown) {
  start_capture();
  disk.fail_after_bytes(3, 61);
  receive("lost from the file\r\n");
  EXPECT_FALSE(s.capture.active);
  std::string shown = screen();
  size_t text = shown.find("lost from the file");
  ASSERT_NE(text, std::string::npos) << shown;
  EXPECT_LT(text, shown.find("===DISK IS FULL==="));
}

TEST_F(Capture, ReopeningTheCaptureLeavesOneEndMark) {
  start_capture();
  receive("one ");
  press(scan::kAltS);
  receive("two ");
  press(scan::kAltS);
  receive("three");
  end_capture();
  // If a reopening appended after the mark instead of over it, \x1a would stand between the words
  // too.
  EXPECT_EQ(disk.get("LOG.TXT"), "one two three\x1a");
}

TEST_F(Capture, AnXmodemReceiptIsHandedOverAndEndsThroughEndReceipt) {
  disk.put("PROG.COM", "old");
  press(scan::kAltR, "prog.com=x\r");
  // The receipt has ended by the time the key press returns, so both flags are down. PROG.COM is
  // empty because the XMODEM open drops the old contents even when no data follows.
  EXPECT_FALSE(s.capture.active);
  EXPECT_FALSE(s.capture.xmodem);
  EXPECT_EQ(disk.get("PROG.COM"), "");
  EXPECT_NE(screen().find("===RECEIPT OF FILE B:PROG.COM TERMINATED==="), std::string::npos);
}

}  // namespace
}  // namespace qv
