/*
 * Feeds a simulated serial line with timed bytes and planned faults, and checks what a reader and
 * a writer see as the virtual clock moves. Data can be read once its tick has come and the port is
 * open. Waiting on the clock jumps to the next delivery.
 */
#include "support/simulated_line.h"

#include <gtest/gtest.h>

#include "devices/device_error.h"

namespace qv::test {
namespace {

// Reads until nothing more is due at the present moment. The chunk must not exceed 64, the size of
// the buffer.
std::string read_all(SimulatedLine& line, size_t chunk = 64) {
  std::string out;
  uint8_t buf[64];
  for (size_t n; (n = line.read(buf, chunk)) > 0;) out.append(reinterpret_cast<char*>(buf), n);
  return out;
}

TEST(SimulatedLine, DeliversInTimeOrderWhateverTheOrderOfScheduling) {
  VirtualClock clock;
  SimulatedLine line(clock);
  line.open(LineParams{});
  line.deliver_at_ticks(20, "C");
  line.deliver_at_ticks(5, "A");
  line.deliver_at_ticks(10, "B");
  EXPECT_EQ(read_all(line), "");
  clock.wait_for_input(-1);
  EXPECT_EQ(read_all(line), "A");
  clock.advance_ticks(20);
  EXPECT_EQ(read_all(line), "BC");
  EXPECT_EQ(line.undelivered(), 0u);
  EXPECT_THROW(clock.wait_for_input(-1), ClockStalled);  // nothing more will come
}

TEST(SimulatedLine, PartReadsKeepTheRestInFront) {
  VirtualClock clock;
  SimulatedLine line(clock);
  line.open(LineParams{});
  line.deliver("HELLO");
  uint8_t buf[3];
  ASSERT_EQ(line.read(buf, 3), 3u);
  line.deliver(" WORLD");  // scheduled for the same moment: after the rest
  EXPECT_EQ(read_all(line, 4), "LO WORLD");
}

TEST(SimulatedLine, AClosedPortNeitherReadsNorWakesAWait) {
  VirtualClock clock;
  SimulatedLine line(clock);
  // Data can be scheduled before the port opens; it is kept and wakes the wait after opening.
  line.deliver_at_ticks(1, "x");
  EXPECT_THROW(clock.wait_for_input(-1), ClockStalled);
  line.open(LineParams{});
  clock.wait_for_input(-1);
  EXPECT_EQ(read_all(line), "x");
}

TEST(SimulatedLine, FaultsFireOnceAndMayTakeThePortAway) {
  VirtualClock clock;
  SimulatedLine line(clock);
  line.open(LineParams{});
  line.fail_next_write(24);
  EXPECT_THROW(line.write("a"), DeviceFailure);
  line.write("b");
  EXPECT_EQ(line.sent(), "b");
  // The second argument makes the fault close the port as well, unlike the write fault above.
  line.fail_next_read(57, true);
  try {
    uint8_t buf[1];
    line.read(buf, 1);
    FAIL() << "no failure";
  } catch (const DeviceFailure& f) {
    EXPECT_EQ(f.number, 57);
  }
  EXPECT_FALSE(line.is_open());
  // Stays in force until set back to 0.
  line.set_open_failure(68);
  EXPECT_THROW(line.open(LineParams{}), DeviceFailure);
  line.set_open_failure(0);
  line.open(LineParams{});
  EXPECT_TRUE(line.is_open());
}

TEST(SimulatedLine, TheTransmitterIsBusyForTheSendTime) {
  VirtualClock clock;
  SimulatedLine line(clock);
  line.open(LineParams{});
  line.set_send_time_us(100);
  line.write("abc");
  line.write("de");  // queued behind the first
  // Five bytes at 100 us keep the transmitter busy for 500 us, so it is still busy at 499.
  clock.advance_us(499);
  EXPECT_FALSE(line.transmitter_empty());
  clock.advance_us(1);
  EXPECT_TRUE(line.transmitter_empty());
}

}  // namespace
}  // namespace qv::test
