#include <gtest/gtest.h>

#include <string>

#include "devices/devices.h"
#include "devices/line_pump.h"
#include "support/simulated_line.h"
#include "support/virtual_clock.h"

namespace qv {
namespace {

constexpr int kPlace = 42;
// The line control register sits at base + 3 and the line status register at base + 5, with bases
// 0x3F8 for COM1 and 0x2F8 for COM2.
constexpr int kCom1Lcr = 0x3FB, kCom1Lsr = 0x3FD, kCom2Lcr = 0x2FB, kCom2Lsr = 0x2FD;

// Bytes that show where a run was cut or reordered.
std::string pattern(size_t n) {
  std::string s(n, '\0');
  // i * 7 alone repeats after 256 bytes, so a lost block of 256 would go unseen. The i / 251 term
  // shifts each later stretch: byte 0 is 0, but byte 256 is (1792 + 1) & 0xFF = 1.
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return s;
}

class LineTest : public ::testing::Test {
 protected:
  LineTest() {
    dev.clock = &clock;
    // Port names are compared exactly and in upper case; "com1:" still arrives here as "COM1"
    // because the parser has normalised it. The pointers returned refer to fixture members, which
    // the Devices does not own.
    dev.find_port = [this](std::string_view port) -> LineBackend* {
      if (port == "COM1") return &com1;
      if (port == "COM2") return &com2;
      return nullptr;
    };
  }

  // The failure number and place of what f throws, or {0, 0}.
  template <typename F>
  std::pair<int, int> failure_of(F f) {
    // The scope covers f alone, so a failure that does not carry 42 was raised with the wrong
    // place.
    PlaceScope scope(dev, kPlace);
    try {
      f();
    } catch (const DeviceError& e) {
      return {e.number, e.place};
    }
    return {0, 0};
  }

  // The order of these members matters: the ports are built with the clock, and dev, which points
  // to all three, is destroyed first.
  test::VirtualClock clock;
  test::SimulatedLine com1{clock};
  test::SimulatedLine com2{clock};
  Devices dev;
};

TEST_F(LineTest, OpenGivesTheBackendItsParametersAndLineControl) {
  line_open(dev, "COM1:1200,O,7,2,CS,DS");
  ASSERT_TRUE(line_is_open(dev));
  EXPECT_EQ(com1.opens(), 1);
  EXPECT_EQ(com1.open_params().baud, 1200);
  EXPECT_EQ(com1.open_params().parity, 'O');
  EXPECT_EQ(com1.open_params().stop_bits, 2);
  // 0x0E is 7 data bits (0x02), a second stop bit (0x04) and odd parity (0x08).
  EXPECT_EQ(com1.line_controls(), std::vector<uint8_t>{0x0E});
  EXPECT_EQ(uart_read(dev, kCom1Lcr), 0x0E);
}

TEST_F(LineTest, OpenFailuresCarryTheirNumberAndPlace) {
  EXPECT_EQ(failure_of([&] { line_open(dev, "COM1:301,E,7,1"); }), std::make_pair(64, kPlace));
  EXPECT_EQ(failure_of([&] { line_open(dev, "/dev/nothing:300,E,7,1"); }),
            std::make_pair(68, kPlace));
  // A number the backend gives on opening is passed on unchanged, and the line must not count as
  // open afterwards.
  com1.set_open_failure(57);
  EXPECT_EQ(failure_of([&] { line_open(dev, "COM1:300,E,7,1"); }), std::make_pair(57, kPlace));
  EXPECT_FALSE(line_is_open(dev));
  EXPECT_EQ(com1.opens(), 0);

  Devices bare;  // a host that maps no port at all
  // An unset find_port has to be noticed before it is called: any exception other than DeviceError
  // fails this check.
  EXPECT_THROW(line_open(bare, "COM1:300,E,7,1"), DeviceError);
}

TEST_F(LineTest, AMalformedStringLeavesTheOpenLineAlone) {
  line_open(dev, "COM1:300,E,7,1");
  // The new string is parsed before the old line is touched, so a bad one costs the user nothing.
  EXPECT_EQ(failure_of([&] { line_open(dev, "COM1:300,E,9,1"); }).first, 64);
  EXPECT_TRUE(line_is_open(dev));
  EXPECT_EQ(com1.closes(), 0);
}

TEST_F(LineTest, OpeningAnotherPortClosesTheFirstAndForgetsItsBytes) {
  line_open(dev, "COM1:300,E,7,1");
  com1.deliver("old");
  // This call also moves the bytes from the port into the buffer, so the reopening below has a
  // filled buffer to empty.
  ASSERT_EQ(line_waiting(dev), 3);
  line_open(dev, "COM2:1200,N,8,1");
  EXPECT_EQ(com1.closes(), 1);
  EXPECT_EQ(line_waiting(dev), 0);
  com2.deliver("new");
  EXPECT_EQ(line_read(dev, 10), "new");
}

TEST_F(LineTest, WaitingReportsAtMost255) {
  line_open(dev, "COM1:300,E,7,1");
  std::string bytes = pattern(300);
  com1.deliver(bytes);
  // Of the 300 bytes 255 are reported, and the other 45 show up only after those are read.
  EXPECT_EQ(line_waiting(dev), 255);
  EXPECT_EQ(line_read(dev, 255), bytes.substr(0, 255));
  EXPECT_EQ(line_waiting(dev), 45);
  EXPECT_EQ(line_read(dev, 255), bytes.substr(255));  // what there is, no more
  EXPECT_EQ(line_waiting(dev), 0);
  EXPECT_EQ(line_read(dev, 10), "");
}

// The buffer takes what fits; the rest stays with the port until there is
// room, so a backlog far larger than the buffer arrives whole and in order.
TEST_F(LineTest, ABacklogLargerThanTheBufferIsNeverLost) {
  line_open(dev, "COM1:9600,N,8,1");
  std::string bytes = pattern(10000);
  com1.deliver(bytes);
  // Asking for the free places fills the buffer first: 4096 of the 10000 bytes move in and 5904
  // stay with the port.
  EXPECT_EQ(line_free(dev), 0);
  EXPECT_EQ(com1.undelivered(), 10000u - 4096u);
  std::string got = line_read(dev, 100);
  EXPECT_EQ(line_free(dev), 100);  // refilled only once half of it is free
  // 2100 places are now free, more than half of 4096, so this read triggers the refill that the
  // read of 100 did not.
  got += line_read(dev, 2000);
  EXPECT_EQ(line_free(dev), 0);  // now topped up to the brim
  // The 7900 bytes left need 31 rounds of at most 255. The limit of 100 keeps a line that never
  // empties from hanging the test.
  for (int blocks = 0; blocks < 100 && line_waiting(dev) > 0; ++blocks)
    got += line_read(dev, line_waiting(dev));
  EXPECT_EQ(got, bytes);
  EXPECT_EQ(line_free(dev), 4096);
}

// What is put back is read first, across the ring's end too; what does not
// fit loses its first bytes, never what was already waiting.
TEST_F(LineTest, BytesPutBackAreReadFirst) {
  line_open(dev, "COM1:9600,N,8,1");
  com1.deliver("later");
  ASSERT_EQ(line_waiting(dev), 5);
  line_unread(dev, "first ");
  EXPECT_EQ(line_read(dev, 255), "first later");

  std::string bytes = pattern(4000);
  com1.deliver(bytes);
  EXPECT_EQ(line_read(dev, 200), bytes.substr(0, 200));
  line_unread(dev, "0123456789" + pattern(400));  // room for 296
  EXPECT_EQ(line_free(dev), 0);
  std::string got;
  for (int blocks = 0; blocks < 100 && line_waiting(dev) > 0; ++blocks)
    got += line_read(dev, line_waiting(dev));
  EXPECT_EQ(got, pattern(400).substr(104) + bytes.substr(200));
}

TEST_F(LineTest, FreePlacesCountTheBuffer) {
  line_open(dev, "COM1:300,E,7,1");
  EXPECT_EQ(line_free(dev), 4096);
  com1.deliver(pattern(4000));
  EXPECT_EQ(line_free(dev), 96);  // below the XOFF threshold of 128
  line_read(dev, 255);
  EXPECT_EQ(line_free(dev), 351);
}

TEST_F(LineTest, BytesArriveAtTheirTimeAndAWaitJumpsToThem) {
  line_open(dev, "COM1:300,E,7,1");
  com1.deliver_at_ticks(10, "CONNECT");
  EXPECT_EQ(line_waiting(dev), 0);
  // The clock moves to the scheduled arrival by itself; the tolerance below allows for converting
  // between ticks and microseconds.
  clock.wait_for_input(-1);
  EXPECT_NEAR(clock.ticks(), 10, 0.01);
  EXPECT_EQ(line_read(dev, 255), "CONNECT");
}

TEST_F(LineTest, ReadOfANegativeCountIsAnIllegalCall) {
  line_open(dev, "COM1:300,E,7,1");
  EXPECT_EQ(failure_of([&] { line_read(dev, -1); }), std::make_pair(5, kPlace));
}

TEST_F(LineTest, WritesReachTheRemoteWhichMayAnswer) {
  line_open(dev, "COM1:300,E,7,1");
  // The answer is delivered from within the write, so it is already at the port when line_read
  // runs.
  com1.on_send([&](std::string_view sent) {
    if (sent == "AT\r") com1.deliver("OK\r\n");
  });
  line_write(dev, "AT\r");
  EXPECT_EQ(com1.sent(), "AT\r");
  EXPECT_EQ(line_read(dev, 255), "OK\r\n");
}

TEST_F(LineTest, WritingToALineNeverOpenedIsABadFileNumber) {
  EXPECT_EQ(failure_of([&] { line_write(dev, "x"); }), std::make_pair(52, kPlace));
  line_open(dev, "COM1:300,E,7,1");
  line_close(dev);
  EXPECT_EQ(failure_of([&] { line_write(dev, "x"); }).first, 52);
  EXPECT_EQ(line_waiting(dev), 0);  // the terminal loop may still poll it
  EXPECT_EQ(com1.sent(), "");
}

// New parameters reopen the port while the call goes on: what the remote
// sent meanwhile, read into the buffer or still in the port, is kept.
TEST_F(LineTest, AReopenOfTheSamePortKeepsWhatItReceived) {
  line_open(dev, "COM1:300,E,7,1");
  com1.deliver("in the buffer ");
  ASSERT_EQ(line_waiting(dev), 14);
  com1.deliver("still in the port");
  line_close(dev);
  EXPECT_EQ(line_waiting(dev), 31);
  line_open(dev, "COM1:1200,N,8,1");
  EXPECT_EQ(line_read(dev, 255), "in the buffer still in the port");
  com1.deliver("left behind");
  line_close(dev);
  line_open(dev, "COM2:1200,N,8,1");
  EXPECT_EQ(line_waiting(dev), 0);
}

TEST_F(LineTest, BackendFailuresBecomeDeviceErrorsAtThePlace) {
  line_open(dev, "COM1:300,E,7,1");
  com1.deliver("kept");
  ASSERT_EQ(line_waiting(dev), 4);
  // The buffer is emptied first because a read failure is held back while received bytes are still
  // unread.
  EXPECT_EQ(line_read(dev, 255), "kept");
  com1.fail_next_read(69);
  EXPECT_EQ(failure_of([&] { line_waiting(dev); }), std::make_pair(69, kPlace));
  com1.fail_next_read(57);
  EXPECT_EQ(failure_of([&] { line_read(dev, 1); }), std::make_pair(57, kPlace));
  com1.fail_next_write(24);
  EXPECT_EQ(failure_of([&] { line_write(dev, "x"); }), std::make_pair(24, kPlace));
  // These failures leave the line open, unlike one marked with true in fail_next_read.
  EXPECT_TRUE(line_is_open(dev));
}

// Reported once, after everything received before it has been read; the
// line is then closed. Typing into it goes nowhere, like a UART with its
// cable pulled.
TEST_F(LineTest, APortThatGoesAwayIsReportedOnceAfterWhatItSent) {
  line_open(dev, "COM1:300,E,7,1");
  com1.deliver(std::string(300, 'a'));
  ASSERT_EQ(line_read(dev, 100), std::string(100, 'a'));
  com1.fail_next_read(57, true);
  // The check runs inside failure_of so that an early report of the loss would show as a number
  // other than 0. 200 of the 300 bytes are still buffered.
  EXPECT_EQ(failure_of([&] { EXPECT_EQ(line_waiting(dev), 200); }).first, 0);
  EXPECT_FALSE(line_is_open(dev));
  EXPECT_EQ(line_read(dev, 150), std::string(150, 'a'));
  EXPECT_EQ(failure_of([&] { EXPECT_EQ(line_free(dev), 4096 - 50); }).first, 0);
  EXPECT_EQ(line_read(dev, 255), std::string(50, 'a'));
  // Until the loss has been reported, a write is dropped silently and does not raise 52.
  EXPECT_EQ(failure_of([&] { line_write(dev, "hello?"); }).first, 0);
  // The buffer is empty now, so the held failure comes out here, and the next call is quiet again.
  EXPECT_EQ(failure_of([&] { line_waiting(dev); }).first, 57);
  EXPECT_EQ(failure_of([&] { EXPECT_EQ(line_waiting(dev), 0); }).first, 0);
}

TEST_F(LineTest, LineControlWritesReachThePort) {
  line_open(dev, "COM1:300,E,7,1");
  uart_write(dev, kCom1Lcr, 0x03);  // 8 bits, no parity, for a transfer
  uart_write(dev, kCom1Lcr, 0x1A);  // and back
  // The first 0x1A was sent by line_open itself; the other two are the writes above.
  EXPECT_EQ(com1.line_controls(), (std::vector<uint8_t>{0x1A, 0x03, 0x1A}));
  EXPECT_EQ(uart_read(dev, kCom1Lcr), 0x1A);
}

// The break key: keep the value, set bit 6, pause, write the value back.
TEST_F(LineTest, BreakGoesOnAndOffAndTheFormatStays) {
  line_open(dev, "COM1:300,E,7,1");
  int kept = uart_read(dev, kCom1Lcr);
  // Bit 6 must reach the port as a break and still read back with the format bits unchanged.
  uart_write(dev, kCom1Lcr, kept | 0x40);
  EXPECT_TRUE(com1.in_break());
  EXPECT_EQ(uart_read(dev, kCom1Lcr), kept | 0x40);
  clock.advance_ticks(3);
  uart_write(dev, kCom1Lcr, kept);
  ASSERT_EQ(com1.breaks().size(), 2u);
  EXPECT_TRUE(com1.breaks()[0].on);
  EXPECT_FALSE(com1.breaks()[1].on);
  EXPECT_EQ(com1.breaks()[1].at_us - com1.breaks()[0].at_us, ticks_to_us(3));
  EXPECT_EQ(com1.line_controls().back(), kept);
}

TEST_F(LineTest, StatusShowsTheTransmitterAndReceivedData) {
  line_open(dev, "COM1:300,E,7,1");
  // 0x60 is bits 5 and 6: the holding register and the transmitter are both empty.
  EXPECT_EQ(uart_read(dev, kCom1Lsr), 0x60);
  com1.set_send_time_us(1000);
  line_write(dev, "ATDT5551234\r");
  EXPECT_EQ(uart_read(dev, kCom1Lsr) & 0x60, 0);
  // The command is 12 bytes long, at 1000 microseconds each, so the transmitter is idle again
  // exactly now.
  clock.advance_us(12 * 1000);
  EXPECT_EQ(uart_read(dev, kCom1Lsr), 0x60);
  com1.deliver("x");
  // Takes the byte from the port into the buffer, after which bit 0, data ready, joins 0x60.
  line_waiting(dev);
  EXPECT_EQ(uart_read(dev, kCom1Lsr), 0x61);
}

// The program uses COM1's registers for exactly "COM1:" and COM2's for any
// other port, so the open port answers where the program will look.
TEST_F(LineTest, RegistersAnswerAtTheBaseTheProgramUses) {
  struct Case {
    const char* text;
    int lcr;
    int other_lcr;
    int other_lsr;
  };
  // The third case opens COM1 but answers at COM2's registers, because the comparison with "COM1:"
  // is case-sensitive and looks at the string as typed.
  for (const Case& c : {Case{"COM1:300,E,7,1", kCom1Lcr, kCom2Lcr, kCom2Lsr},
                        Case{"COM2:300,E,7,1", kCom2Lcr, kCom1Lcr, kCom1Lsr},
                        Case{"com1:300,E,7,1", kCom2Lcr, kCom1Lcr, kCom1Lsr}}) {
    SCOPED_TRACE(c.text);
    line_open(dev, c.text);
    LineBackend* port = dev.line.backend;
    // The cast holds because the fixture's find_port returns nothing but SimulatedLine objects.
    auto& sim = *static_cast<test::SimulatedLine*>(port);
    size_t writes = sim.line_controls().size();
    uart_write(dev, c.other_lcr, 0x03);
    // 0xFF is what a PC reads from an address where no device answers.
    EXPECT_EQ(uart_read(dev, c.other_lcr), 0xFF);
    EXPECT_EQ(uart_read(dev, c.other_lsr), 0xFF);
    EXPECT_EQ(sim.line_controls().size(), writes);
    uart_write(dev, c.lcr, 0x03);
    EXPECT_EQ(sim.line_controls().back(), 0x03);
    line_close(dev);
  }
}

TEST_F(LineTest, OnlyTheTwoRegistersAndByteValuesAreAccepted) {
  line_open(dev, "COM1:300,E,7,1");
  EXPECT_EQ(failure_of([&] { uart_read(dev, 0x3F8); }), std::make_pair(5, kPlace));
  EXPECT_EQ(failure_of([&] { uart_write(dev, 0x3FC, 1); }).first, 5);
  // A register holds one byte, so 256 and -1 are refused and not cut down to 0 and 255.
  EXPECT_EQ(failure_of([&] { uart_write(dev, kCom1Lcr, 256); }).first, 5);
  EXPECT_EQ(failure_of([&] { uart_write(dev, kCom1Lcr, -1); }).first, 5);
  uart_write(dev, kCom1Lsr, 0);  // read-only in use; ignored
  EXPECT_EQ(uart_read(dev, kCom1Lsr), 0x60);
}

TEST_F(LineTest, RegistersOfAClosedLineKeepTheirValue) {
  EXPECT_EQ(uart_read(dev, kCom1Lsr), 0x60);
  uart_write(dev, kCom1Lcr, 0x03);
  EXPECT_EQ(uart_read(dev, kCom1Lcr), 0x03);
  // With no line open, the value is kept in Devices alone and no port sees it.
  EXPECT_TRUE(com1.line_controls().empty());
}

// ---- The background fill ------------------------------------------------------

TEST(LineBackground, FailuresWaitForTheProgramsNextLineCall) {
  test::VirtualClock clock;
  test::SimulatedLine com1(clock);
  Devices dev;
  dev.clock = &clock;
  dev.find_port = [&](std::string_view) -> LineBackend* { return &com1; };
  line_open(dev, "COM1:300,E,7,1");
  com1.deliver("ab");
  // The fill puts "ab" in the buffer, so the failure of the next fill has bytes in front of it.
  line_fill(dev);
  com1.fail_next_read(57);
  line_fill(dev);  // in a dialogue: nothing may be thrown here
  EXPECT_EQ(line_waiting(dev), 2);
  EXPECT_EQ(line_read(dev, 2), "ab");
  // With "ab" read, the stored failure is thrown by the program's own call, and only once.
  EXPECT_THROW(line_waiting(dev), DeviceError);
  EXPECT_EQ(line_waiting(dev), 0);
}

}  // namespace
}  // namespace qv
