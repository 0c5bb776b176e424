/*
 * Fills the screen with known rows, presses Alt-S and compares the dump file byte for byte with
 * text built independently from the same pattern. The fixture supplies the pattern, the expected
 * text and a clock set well inside a second. The failure tests then take away the drive or the
 * disk space and look at the message, the cursor and a running capture.
 */
#include "transfer/screen_dump.h"

#include <gtest/gtest.h>

#include <string>

#include "core/channels.h"
#include "devices/scan_codes.h"
#include "transfer/transfer_rig.h"

namespace qv {
namespace {

class ScreenDump : public test::TransferTest {
 protected:
  // Each of rows 1-24 names itself; column 80, which is not dumped, holds a mark.
  void fill_screen() {
    for (int r = 1; r <= 24; ++r) {
      // The text stops at column 78, so column 79 stays blank; expected_dump builds the same 78
      // characters and adds that blank before each CR LF. Odd rows end in spaces, which shows that
      // trailing blanks are dumped and not trimmed.
      std::string text = "row " + std::to_string(r);
      text.resize(79, r % 2 ? ' ' : '.');
      screen_locate(dev, r, 1);
      screen_put(dev, text.substr(0, 78));
      if (r == 24) continue;  // column 80 of row 24 would scroll the screen
      screen_locate(dev, r, 80);
      screen_put(dev, "|");
    }
    screen_locate(dev, 12, 5);
  }
  // Clear of a change of second while the dumps are written.
  void at_the_start_of_a_second() {
    // From 2,300,000 us this advances 800,000 us, to 3,100,000: a tenth of a second into the next
    // second.
    clock.advance_us(1'000'000 - clock.now_us() % 1'000'000 + 100'000);
  }
  std::string expected_dump(const std::string& date, const std::string& time) const {
    std::string text;
    for (int r = 1; r <= 24; ++r) {
      std::string line = "row " + std::to_string(r);
      line.resize(78, r % 2 ? ' ' : '.');
      text += line + " \r\n";
    }
    text += std::string(79, '-') + "\r\n";
    text += "===QUORVIN SCREENDUMP - " + date + " at " + time + "===\r\n";
    text += std::string(79, '=') + "\r\n";
    return text;
  }
};

TEST_F(ScreenDump, TwoDumpsLeave54LinesWithTheirTrailers) {
  fill_screen();
  at_the_start_of_a_second();
  std::string date = clock_date(dev), time = clock_time(dev);
  std::string before = screen();
  press(scan::kAltS);
  press(scan::kAltS);
  std::string one = expected_dump(date, time);
  // Each dump is 24 rows and 3 trailer lines. The single end mark comes last, so the second dump
  // must not leave the first one's mark in the middle.
  EXPECT_EQ(disk.get("SCRNDUMP.QVN"), one + one + "\x1a");
  // The search starts before the final line break and cuts row 25 off the saved screen; that row
  // is checked on its own below.
  EXPECT_EQ(rows(1, 24), before.substr(0, before.rfind('\n', before.size() - 2) + 1));
  EXPECT_EQ(cursor_row(dev), 12);
  EXPECT_EQ(cursor_col(dev), 5);
  EXPECT_EQ(row(25), " " + std::string(kHelpLine));
}

TEST_F(ScreenDump, TheTonesAndTheTimeOfTheTrailer) {
  disk.put("SCRNDUMP.QVN", "");
  at_the_start_of_a_second();
  std::string time = clock_time(dev);
  press(scan::kAltS);
  ASSERT_GE(sound.sounds.size(), 3u);
  EXPECT_EQ(sound.sounds[0].frequency, 440);
  EXPECT_EQ(sound.sounds[1].frequency, 660);
  EXPECT_EQ(sound.sounds[2].frequency, 0);
  EXPECT_NE(disk.get("SCRNDUMP.QVN").find(time), std::string::npos);
}

TEST_F(ScreenDump, AFileThatCannotBeOpened) {
  disk.add_missing_drive('Q');
  s.work.screendump_file = "Q:DUMP.TXT";
  screen_locate(dev, 7, 3);
  press(scan::kAltS);
  EXPECT_EQ(row(1), std::string(39, ' ') + "***CAN'T OPEN Q:DUMP.TXT***");
  EXPECT_EQ(cell(1, 40).fg, s.work.highlight);
  EXPECT_EQ(cursor_row(dev), 7);
  EXPECT_EQ(cursor_col(dev), 3);
  EXPECT_EQ(sound.sounds.back().frequency, 0);  // the tones and beep of the end
}

TEST_F(ScreenDump, AFullDisk) {
  disk.fail_after_bytes(100, 61);
  press(scan::kAltS);
  EXPECT_NE(screen().find("\n===DISK IS FULL===\n"), std::string::npos);
  // A dumped row takes 81 bytes, so the disk fills inside the second row, and the part already
  // written stays in the file.
  EXPECT_EQ(disk.get("SCRNDUMP.QVN").size(), 100u);
  EXPECT_FALSE(file_is_open(dev, kCaptureChannel));
  // During a capture the capture ends, and keeps what it had.
  disk.clear_faults();
  press(scan::kAltR, "log.txt\r");
  com1.deliver("captured");
  // Lets the capture take the received text before the disk is made to fail.
  settle(go(Step::LoopTop));
  disk.fail_after_bytes(10, 61);
  press(scan::kAltS);
  EXPECT_FALSE(s.capture.active);
  disk.clear_faults();
  EXPECT_EQ(disk.get("LOG.TXT"), "captured\x1a");
  EXPECT_NE(screen().find("===RECEIPT OF FILE B:LOG.TXT TERMINATED==="), std::string::npos);
}

}  // namespace
}  // namespace qv
