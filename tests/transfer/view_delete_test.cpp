/*
 * Runs the view and delete commands through typed keys and checks the screen, the files and the
 * channel they leave behind. The View fixture keeps a copy of the screen at each wait of the
 * clock, which is how a page can be checked after later keys have replaced it. Some tests set up a
 * transmission by hand and call the command directly, because both commands must leave
 * kTransmitChannel usable for the file being sent.
 */
#include "transfer/view_delete.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/channels.h"
#include "devices/scan_codes.h"
#include "transfer/transfer_rig.h"

namespace qv {
namespace {

// Numbers below 10 get a leading zero, so up to 99 lines all have the same length; the tests that
// count screen rows rely on this.
std::string numbered_lines(int count, std::string_view stem = "Line ") {
  std::string text;
  for (int n = 1; n <= count; ++n)
    text += std::string(stem) + (n < 10 ? "0" : "") + std::to_string(n) + "\r\n";
  return text;
}

class View : public test::TransferTest {
 protected:
  void SetUp() override {
    TransferTest::SetUp();
    // Set after the base SetUp, so the waits of the terminal's start are not recorded.
    clock.on_wait = [this] { waits.push_back(screen()); };
  }
  // Alt-V with the reply, then each later key a few ticks apart, so that the
  // screen is seen at every wait for a key.
  void view(std::string_view reply, const std::vector<std::string>& later) {
    keys.extended(scan::kAltV).type(reply);
    double tick = clock.ticks();
    // The reply is ready at once, but each later key comes 10 ticks after the one before. Were
    // they all ready together, the command would not have to wait and no page would be recorded.
    for (const std::string& key : later) keys.at_tick(tick += 10).key(key);
    settle(go(Step::LoopTop));
    keys.now();
  }
  std::vector<std::string> waits;
};

TEST_F(View, FortyFiveLinesInPagesOf20GoldenScreen) {
  disk.put("V.TXT", numbered_lines(45));
  view("v.txt\r", {" ", " ", " "});
  ASSERT_GE(waits.size(), 3u);
  // The first recorded wait is the one for the space bar after page one, with the prompt still in
  // row 25.
  EXPECT_EQ(waits[0], R"(


Line 01
Line 02
Line 03
Line 04
Line 05
Line 06
Line 07
Line 08
Line 09
Line 10
Line 11
Line 12
Line 13
Line 14
Line 15
Line 16
Line 17
Line 18
Line 19
Line 20

► Viewing B:V.TXT  Hit <space> to continue  (Alt-V to terminate)
)");
  // The 45 lines make pages of 20, 20 and 5. The last, short page also waits for a space before
  // the end message appears.
  EXPECT_NE(waits[1].find("\nLine 21\n"), std::string::npos);
  EXPECT_NE(waits[1].find("\nLine 40\n\n"), std::string::npos);
  EXPECT_EQ(waits[1].find("Line 41"), std::string::npos);
  EXPECT_NE(waits[2].find("\nLine 45\n\n"), std::string::npos);
  EXPECT_NE(screen().find("\nLine 45\n\n===END OF FILE B:V.TXT ===\n"), std::string::npos);
  EXPECT_EQ(row(25), " " + std::string(kHelpLine));
  EXPECT_FALSE(file_is_open(dev, kTransmitChannel));
}

TEST_F(View, LongLinesTakeTheRowsTheyFill) {
  // The 80 A's fill their row exactly, and the CR LF after them must not add an empty one. The 100
  // B's take a full row and 20 columns of the next.
  std::string file = std::string(80, 'A') + "\r\n" + std::string(100, 'B') + "\r\nC\r\n";
  disk.put("L.TXT", file);
  view("l.txt\r", {" "});
  EXPECT_NE(screen().find("\n" + std::string(80, 'A') + "\n" + std::string(80, 'B') + "\n" +
                          std::string(20, 'B') + "\nC\n\n"),
            std::string::npos);
  // Ten lines of two rows fill a page: the eleventh waits for the next one.
  disk.put("M.TXT", numbered_lines(12, std::string(98, '.')));
  // Drops the screens of the first view, so that waits[0] is the first page of M.TXT. Its lines
  // are 98 dots and two digits, 100 characters, hence two rows each and ten to a page of 20 rows.
  waits.clear();
  view("m.txt\r", {" ", " "});
  ASSERT_GE(waits.size(), 1u);
  EXPECT_NE(waits[0].find("....10\n"), std::string::npos);
  EXPECT_EQ(waits[0].find("....11\n"), std::string::npos);
}

TEST_F(View, TheEndsOfViewing) {
  disk.put("EMPTY", "");
  // No later key is given: an empty file has no page to wait on and goes straight to its end
  // message.
  view("empty\r", {});
  EXPECT_EQ(rows(6, 11), "\n\n\n\n===END OF FILE B:EMPTY ===\n\n");
  disk.put("V.TXT", numbered_lines(45));
  sound.sounds.clear();
  // The x neither turns the page nor ends the view; it only beeps. The string of a zero byte and a
  // scan code stands for an extended key, here Alt-V, which ends the view on page one.
  view("v.txt\r", {"x", std::string{'\0', static_cast<char>(scan::kAltV)}});
  EXPECT_NE(screen().find("\nLine 20\n\n===VIEWING OF FILE B:V.TXT TERMINATED===\n"),
            std::string::npos);
  EXPECT_EQ(sound.beeps(), 3);  // the heading, the other key, the end
}

TEST_F(View, AnActiveTransmissionGetsItsChannelBack) {
  disk.put("V.TXT", "short\r\n");
  disk.put("SEND.TXT", std::string(300, 's'));
  s.transmit.active = true;
  s.transmit.file_name = "B:SEND.TXT";
  // The view needs this channel for its own file, so it has to open SEND.TXT again afterwards with
  // the same mode and record length.
  file_open(dev, kTransmitChannel, "B:SEND.TXT", FileMode::Random, 128);
  keys.type("v.txt\r ");
  EXPECT_EQ(view_command(s).step, Step::LoopTop);
  // Record 3 begins at byte 256 of 300, so it holds the last 44 bytes and 84 zeros. Reading it
  // correctly shows that the channel is back on SEND.TXT with records of 128 bytes.
  EXPECT_EQ(record_get(dev, kTransmitChannel, 3), std::string(44, 's') + std::string(84, '\0'));
}

// Printout that cannot be taken up again after the view goes off with its
// alerts; the view still ends as it does: the status line gives way to the
// help line.
TEST_F(View, APrinterThatDoesNotOpenAgainLeavesTheViewEndingAsUsual) {
  disk.put("V.TXT", "short\r\n");
  press(scan::kCtrlPgUp);
  ASSERT_TRUE(printer.is_open());
  // Armed only after printout has opened the printer, so the failure falls on the opening that
  // follows the view.
  printer.fail_next_open(24);
  view("v.txt\r", {" "});
  EXPECT_FALSE(s.printout.on);
  EXPECT_FALSE(printer.is_open());
  EXPECT_NE(screen().find("===END OF FILE B:V.TXT ===\n<<TIMEOUT>><<PRINTOUT OFF>>"),
            std::string::npos);
  EXPECT_EQ(row(25), " " + std::string(kHelpLine));
}

using Delete = test::TransferTest;

TEST_F(Delete, TheFirstFiveLinesAndTheAnswer) {
  struct Case {
    const char* answer;
    bool deleted;
  };
  // Only y in either case deletes; Enter and other keys count as no.
  const Case cases[] = {{"y", true}, {"Y", true}, {"n", false}, {"\r", false}, {"x", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    fresh_screen();
    disk.put("D.TXT", numbered_lines(7));
    press(scan::kAltY, std::string("d.txt\r") + c.answer);
    // Enter puts no character after the question, so the expected row ends at the question mark.
    std::string answer = c.answer[0] == '\r' ? "" : c.answer;
    EXPECT_EQ(rows(1, 13),
              "\n===DELETE A FILE===\n   specification:d.txt\n"
              "=========================\n***The first 5 lines are:\n"
              "Line 01\nLine 02\nLine 03\nLine 04\nLine 05\n"
              "***ARE YOU SURE (y/n)?" +
                  answer + "\n" + (c.deleted ? " (deleted)" : " (not deleted)") +
                  "\n===Proceed ...\n");
    EXPECT_EQ(disk.exists("D.TXT"), !c.deleted);
    EXPECT_FALSE(file_is_open(dev, kTransmitChannel));
  }
}

TEST_F(Delete, AShortFileShowsAllItsLines) {
  // With two lines in the file the heading still says 5, and the question follows directly after
  // the second line.
  disk.put("S.TXT", "one\r\ntwo\r\n");
  press(scan::kAltY, "s.txt\ry");
  EXPECT_EQ(rows(5, 9),
            "***The first 5 lines are:\none\ntwo\n***ARE YOU SURE (y/n)?y\n"
            " (deleted)\n");
  EXPECT_FALSE(disk.exists("S.TXT"));
}

TEST_F(Delete, TheFileOfTheRunningCaptureIsKept) {
  press(scan::kAltR, "log.txt\r");
  com1.deliver("kept");
  settle(go(Step::LoopTop));
  fresh_screen();
  press(scan::kAltY, "log.txt\ry");
  // The answer was y, so it is the running capture that prevents the deletion.
  EXPECT_EQ(row(8), " (not deleted, the file is in use)");
  // Ending the capture afterwards shows that it could still write: its end mark follows the text
  // received before the refusal.
  press(scan::kAltR);
  EXPECT_EQ(disk.get("LOG.TXT"), "kept\x1a");
}

// Also under another name for it: here every drive letter is one directory.
TEST_F(Delete, TheFileBeingSentIsKept) {
  for (const char* typed : {"send.txt\ry", "a:send.txt\ry"}) {
    SCOPED_TRACE(typed);
    disk.put("SEND.TXT", std::string(300, 's'));
    s.transmit.active = true;
    s.transmit.file_name = "B:SEND.TXT";
    file_open(dev, kTransmitChannel, "B:SEND.TXT", FileMode::Random, 128);
    keys.type(typed);
    // The typed keys are only queued so far; clearing the screen here removes the refusal of the
    // previous round, which would otherwise satisfy the search below.
    fresh_screen();
    EXPECT_EQ(delete_command(s).step, Step::LoopTop);
    EXPECT_TRUE(disk.exists("SEND.TXT"));
    EXPECT_NE(screen().find(" (not deleted, the file is in use)"), std::string::npos);
    // After the refusal the channel must still deliver the first block of SEND.TXT, or the
    // transmission could not go on.
    EXPECT_EQ(record_get(dev, kTransmitChannel, 1), std::string(128, 's'));
  }
}

}  // namespace
}  // namespace qv
