#include "devices/host/host_printer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "devices/device_error.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

int failure_number(const std::function<void()>& call) {
  try {
    call();
  } catch (const DeviceFailure& f) {
    return f.number;
  }
  return 0;
}

// Writes up to limit bytes in blocks; the failure number, or 0 if all went.
int write_until_failure(HostPrinter& printer, size_t limit) {
  std::string block(65536, 'p');
  for (size_t sent = 0; sent < limit; sent += block.size())
    if (int number = failure_number([&] { printer.write(1, block); })) return number;
  return 0;
}

TEST(HostPrinter, EachDeviceAppendsToAFileOfItsOwn) {
  test::TempDir dir;
  dir.put("lpt1.txt", "earlier\r\n");
  HostPrinter printer("", dir.path());
  printer.open(1);
  printer.open(2);
  printer.write(1, "one\r\n");
  printer.write(2, std::string("\x00\x1b\xdb", 3));
  printer.close(1);
  printer.close(2);
  printer.open(1);
  printer.write(1, "again");
  printer.close(1);
  EXPECT_EQ(dir.get("lpt1.txt"), "earlier\r\none\r\nagain");
  EXPECT_EQ(dir.get("lpt2.txt"), std::string("\x00\x1b\xdb", 3));
  EXPECT_EQ(HostPrinter::file_name(3), "lpt3.txt");
}

TEST(HostPrinter, AFileTargetTakesEveryDevice) {
  test::TempDir dir;
  HostPrinter printer(dir.file("all.prn"));
  printer.open(1);
  printer.open(3);
  printer.write(1, "a");
  printer.write(3, "b");
  printer.close(3);
  printer.close(1);
  EXPECT_EQ(dir.get("all.prn"), "ab");
}

TEST(HostPrinter, ACommandGetsOneJobPerOpen) {
  test::TempDir dir;
  HostPrinter printer("|cat >> " + dir.file("jobs.txt") + "; echo end >> " + dir.file("jobs.txt"));
  for (const char* text : {"first\r\n", "second\r\n"}) {
    printer.open(1);
    printer.write(1, text);
    printer.close(1);
    printer.wait_for_commands();
  }
  EXPECT_EQ(dir.get("jobs.txt"), "first\r\nend\nsecond\r\nend\n");
}

TEST(HostPrinter, OutputThatCannotArriveIsATimeOut) {
  test::TempDir dir;
  HostPrinter no_directory(dir.file("gone/out.prn"));
  EXPECT_EQ(failure_number([&] { no_directory.open(1); }), 24);
  EXPECT_EQ(failure_number([&] { no_directory.write(1, "x"); }), 24);

  HostPrinter full("/dev/full");
  full.open(1);
  EXPECT_EQ(failure_number([&] { full.write(1, "x"); }), 24);
  full.close(1);

  // A command that has ended: the write fails instead of raising SIGPIPE.
  HostPrinter ended("|exit 0");
  ended.open(1);
  EXPECT_EQ(write_until_failure(ended, 64u << 20), 24);
  ended.close(1);
  ended.wait_for_commands();
}

TEST(HostPrinter, ACommandThatStopsReadingTimesOutAndIsEndedOnClose) {
  HostPrinter printer("|sleep 600", ".", 0);
  printer.open(1);
  EXPECT_EQ(write_until_failure(printer, 64u << 20), 24);
  printer.close(1);
  printer.wait_for_commands();  // returns: the command was ended, not left to run
}

// A target that is a FIFO (another program reads the printout) never holds
// the program up: no reader, or a reader that stops, is a time-out like a
// command that stops reading.
TEST(HostPrinter, AFifoWithoutAReaderOrThatStopsReadingTimesOut) {
  test::TempDir dir;
  std::string fifo = dir.file("printer.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  HostPrinter unread(fifo, ".", 0);
  EXPECT_EQ(failure_number([&] { unread.open(1); }), 24);

  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  HostPrinter stalled(fifo, ".", 0);
  stalled.open(1);
  EXPECT_EQ(write_until_failure(stalled, 64u << 20), 24);
  stalled.close(1);
  ::close(reader);
}

}  // namespace
}  // namespace qv
