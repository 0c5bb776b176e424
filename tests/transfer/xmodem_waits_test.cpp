/*
 * Checks how the XMODEM code waits: timed serial reads, the line drain, the cancel keys, the
 * ten-second interval and the retry count. Each test runs on a simulated clock, so it schedules
 * bytes or keys for a later moment, calls a waiting function and then looks at the clock, the
 * bytes sent or the fields of s.xmodem. SetUp starts the terminal before each test body, which
 * then works on s.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/program_rig.h"
#include "transfer/xmodem.h"

namespace qv::test {
namespace {

class XmodemWaits : public ::testing::Test, public ProgramRig {
 protected:
  void SetUp() override { start_terminal(); }
  void set_time_of_day(int h, int m, int sec) {
    std::tm t{};
    t.tm_hour = h, t.tm_min = m, t.tm_sec = sec;
    t.tm_mday = 31, t.tm_mon = 11, t.tm_year = 126;
    clock.set_local_start(t);
    // Winds the elapsed time back to zero, so the time of day just set is the time now.
    clock.advance_us(-clock.now_us());
  }
};

TEST_F(XmodemWaits, AReadReturnsWhenTheFirstBytesComeNotAtTheNextTick) {
  com1.deliver_at_us(clock.now_us() + 700, "ab");
  com1.deliver_at_us(clock.now_us() + 900, "cd");
  int64_t start = clock.now_us();
  EXPECT_EQ(xm_read(s), "ab");
  EXPECT_EQ(clock.now_us() - start, 700);
  EXPECT_EQ(xm_read(s), "cd");
}

TEST_F(XmodemWaits, AReadGivesUpAfter73Ticks) {
  // Half a tick past the limit: the first read ends empty at tick 73 and the second finds the
  // bytes.
  com1.deliver_at_ticks(clock.ticks() + 73.5, "late");
  double start = clock.ticks();
  EXPECT_EQ(xm_read(s), "");
  EXPECT_NEAR(clock.ticks() - start, 73, 0.01);
  EXPECT_EQ(xm_read(s), "late");
}

TEST_F(XmodemWaits, AReadIsNotEndedByKeys) {
  keys.at_tick(clock.ticks() + 5).type("k");
  com1.deliver_at_ticks(clock.ticks() + 20, "x");
  EXPECT_EQ(xm_read(s), "x");
  EXPECT_EQ(keys.pending(), 1u);
}

TEST_F(XmodemWaits, TheDrainDropsWhatWaitsButNotAnEndlessFlood) {
  com1.deliver(std::string(3000, 'x'));
  // Due 10 us after the flood, so a drain that waited for the line to stay quiet would swallow it.
  com1.deliver_at_us(clock.now_us() + 10, "later");
  xm_drain(s);
  EXPECT_EQ(line_waiting(dev), 0);
  EXPECT_EQ(xm_read(s), "later");

  com1.deliver(std::string(1 << 20, 'f'));  // a megabyte at once
  xm_drain(s);
  EXPECT_GT(com1.undelivered(), 0u);
}

TEST_F(XmodemWaits, OnlyAltRAndAltTCancel) {
  keys.type("a").extended(59).extended(81).extended(19).extended(20);
  // Each check takes one key, so three calls use up "a", 59 and 81, and the fourth meets 19.
  for (int i = 0; i < 3; ++i) xm_check_cancel(s);
  EXPECT_FALSE(s.xmodem.cancel_asked);  // PgDn starts a receipt but does not cancel one
  xm_check_cancel(s);
  EXPECT_TRUE(s.xmodem.cancel_asked);
  s.xmodem.cancel_asked = false;
  xm_check_cancel(s);
  EXPECT_TRUE(s.xmodem.cancel_asked);
}

TEST_F(XmodemWaits, TheIntervalIsTenWholeSecondsAcrossTheHourAndMidnight) {
  struct Case {
    int h, m, sec;
  };
  for (Case c : {Case{12, 0, 0}, Case{12, 59, 55}, Case{23, 59, 51}, Case{23, 59, 59}}) {
    SCOPED_TRACE(c.h * 10000 + c.m * 100 + c.sec);
    set_time_of_day(c.h, c.m, c.sec);
    // The timer starts 0.3 s into a second. After 9 s more the clock stands at 9.3, only nine
    // seconds on; another 0.7 s makes it ten, though just 9.7 s have passed.
    clock.advance_us(300000);
    xm_timer_start(s);
    clock.advance_us(9000000);
    EXPECT_FALSE(xm_timer_elapsed(s));
    clock.advance_us(700000);  // 10 whole seconds of the clock since the start
    EXPECT_TRUE(xm_timer_elapsed(s));
    xm_timer_start(s);
    int64_t before = clock.now_us();
    xm_wait_interval(s);
    EXPECT_TRUE(xm_timer_elapsed(s));
    EXPECT_GE(clock.now_us() - before, 9000000);
    EXPECT_LE(clock.now_us() - before, 10000000 + ticks_to_us(1));
  }
}

TEST_F(XmodemWaits, NineRetriesThenTheCancel) {
  s.xmodem.intervals = 0;
  for (int i = 0; i < 9; ++i) xm_retry(s);
  EXPECT_FALSE(s.xmodem.cancel_asked);
  EXPECT_EQ(s.xmodem.intervals, 9);
  xm_retry(s);
  EXPECT_TRUE(s.xmodem.cancel_asked);
}

TEST_F(XmodemWaits, TheStartWaitNaksGarbageAndReturnsABlockStart) {
  com1.deliver_at_ticks(clock.ticks() + 2, "garbage");
  // Only a piece that begins with a block start ends the wait, and it is returned whole with the
  // bytes behind it.
  com1.deliver_at_ticks(clock.ticks() + 200, std::string("\x01rest", 5));
  EXPECT_EQ(xm_wait_start(s), std::string("\x01rest", 5));
  EXPECT_EQ(com1.sent(), "\x15");  // after the garbage; the block start came in the second read
  EXPECT_FALSE(s.xmodem.cancel_asked);
}

}  // namespace
}  // namespace qv::test
