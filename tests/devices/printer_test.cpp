/*
 * Tests printing at two levels. The folding function is checked alone, with the column passed in
 * and out, and then through file channels opened on LPT devices backed by a fake printer. Widths
 * belong to the device and not to the channel, and two channels may share one open device. Printer
 * faults have to arrive as device errors with their number and place.
 */
#include <gtest/gtest.h>

#include <string>

#include "devices/devices.h"
#include "devices/printer_output.h"
#include "support/device_failure.h"
#include "support/fake_printer.h"

namespace qv {
namespace {

using test::failure_of;

TEST(PrinterFolding, FoldsBeforeTheCharacterThatWouldPassTheWidth) {
  struct Case {
    const char* what;
    int width;
    int column_before;
    std::string text;
    std::string printed;
    int column_after;
  };
  // A fold is made only when another printable character arrives at a full line, so "abcde" at
  // width 5 followed by its own line end gets no extra one. In "ab\bcd" at width 3 the column runs
  // 1, 2, 1, 2, 3, and nothing is folded.
  const Case cases[] = {
      {"long line", 5, 0, "abcdefghijkl", "abcde\r\nfghij\r\nkl", 2},
      {"exactly full, then its own line end", 5, 0, "abcde\r\nfg", "abcde\r\nfg", 2},
      {"carried over from an earlier write", 5, 3, "defg", "de\r\nfg", 2},
      {"carriage return starts a new line", 3, 2, "a\rbcd", "a\rbcd", 3},
      {"line feed alone too", 3, 2, "a\nbcd", "a\nbcd", 3},
      {"control codes take no column", 3, 0,
       "\x1b"
       "E\x1b"
       "F",
       "\x1b"
       "E\x1b"
       "F",
       2},
      {"backspace steps back", 3, 0, "ab\bcd", "ab\bcd", 3},
      {"width 255 never folds", 255, 0, std::string(300, 'x'), std::string(300, 'x'), 300},
      {"width 0 never folds", 0, 0, std::string(90, 'x'), std::string(90, 'x'), 90},
      {"PC characters are printable", 2, 0, "\xb3\xc4\xda", "\xb3\xc4\r\n\xda", 1},
  };
  for (const Case& c : cases) {
    // The column is updated by the call, which lets a line continue over several writes: starting
    // at 3 with width 5, "de" still fits and "fg" goes to the next line.
    int column = c.column_before;
    EXPECT_EQ(fold_for_printer(c.text, c.width, column), c.printed) << c.what;
    EXPECT_EQ(column, c.column_after) << c.what;
  }
}

class PrinterTest : public ::testing::Test {
 protected:
  PrinterTest() { dev.printer = &printer; }
  test::FakePrinter printer;
  Devices dev;
};

TEST_F(PrinterTest, WidthIsPerDeviceAndLinesEndWithCrLf) {
  printer_width(dev, "LPT2:", 4);
  printer_width(dev, "lpt3:", 255);
  // LPT1 was given no width, so it shows the default of 80: the 100 characters split into 80 and
  // 20.
  file_open(dev, 3, "LPT1:", FileMode::Output);
  file_open(dev, 2, "LPT2:", FileMode::Output);
  file_open(dev, 1, "LPT3:", FileMode::Output);
  std::string line(100, 'x');
  for (int channel = 1; channel <= 3; ++channel) file_write_line(dev, channel, line);
  file_close_all(dev);
  EXPECT_EQ(printer.output(1), std::string(80, 'x') + "\r\n" + std::string(20, 'x') + "\r\n");
  std::string folded_at_4;
  // The 25 pieces of 4 have line ends only between them; the one after the last piece comes from
  // file_write_line.
  for (int i = 0; i < 25; ++i) folded_at_4 += (i ? "\r\n" : "") + std::string(4, 'x');
  EXPECT_EQ(printer.output(2), folded_at_4 + "\r\n");
  EXPECT_EQ(printer.output(3), line + "\r\n");
}

TEST_F(PrinterTest, BadWidthsAndDevicesAreRefusedAndLeaveTheWidth) {
  // An unusual width is set first, so the 11 characters written at the end show by their fold
  // after 10 that no refused call changed it.
  printer_width(dev, "LPT1:", 10);
  EXPECT_EQ(failure_of([&] { printer_width(dev, "LPT1:", 256); }), 5);
  EXPECT_EQ(failure_of([&] { printer_width(dev, "LPT1:", -1); }), 5);
  EXPECT_EQ(failure_of([&] { printer_width(dev, "LPT1", 80); }), 64);
  EXPECT_EQ(failure_of([&] { printer_width(dev, "COM1:", 80); }), 64);
  EXPECT_EQ(failure_of([&] { printer_width(dev, "LPT4:", 80); }), 64);
  EXPECT_EQ(failure_of([&] { printer_width(dev, "PRINTER.TXT", 80); }), 64);
  file_open(dev, 3, "LPT1:", FileMode::Output);
  file_write(dev, 3, std::string(11, 'y'));
  EXPECT_EQ(printer.output(1), std::string(10, 'y') + "\r\ny");
}

TEST_F(PrinterTest, PrinterFaultsArriveWithTheirNumberAndPlace) {
  PlaceScope place(dev, 17);
  for (int number : {27, 24, 25}) {
    printer.fail_next_open(number);
    try {
      file_open(dev, 3, "LPT1:", FileMode::Output);
      ADD_FAILURE() << "open did not fail with " << number;
    } catch (const DeviceError& e) {
      EXPECT_EQ(e.number, number);
      EXPECT_EQ(e.place, 17);
    }
    // A failed open must leave the channel free, or the retry below could not use the same number.
    EXPECT_FALSE(file_is_open(dev, 3));
    file_open(dev, 3, "LPT1:", FileMode::Output);
    printer.fail_next_write(number);
    // After a failed write the channel is still open and has to be closed, so that the next round
    // starts with the device closed.
    EXPECT_EQ(failure_of([&] { file_write(dev, 3, "x"); }), number);
    file_close(dev, 3);
  }
  EXPECT_FALSE(printer.is_open(1));
}

TEST_F(PrinterTest, TwoChannelsShareOneDevice) {
  file_open(dev, 2, "LPT1:", FileMode::Output);
  file_open(dev, 3, "LPT1:", FileMode::Output);
  file_close(dev, 2);
  // The device stays open until its last channel is closed, and the second open did not reach the
  // printer, as the count of 1 below shows.
  EXPECT_TRUE(printer.is_open(1));
  file_write(dev, 3, "still");
  file_close(dev, 3);
  EXPECT_FALSE(printer.is_open(1));
  EXPECT_EQ(printer.opens(1), 1);
}

TEST(PrinterMissing, NoPrinterIsATimeOut) {
  Devices dev;
  // With no printer attached, the failure comes at the open already, as number 24, and the channel
  // stays closed.
  EXPECT_EQ(failure_of([&] { file_open(dev, 3, "LPT1:", FileMode::Output); }), 24);
  EXPECT_FALSE(file_is_open(dev, 3));
}

}  // namespace
}  // namespace qv
