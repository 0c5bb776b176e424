/*
 * Plays the terminal with a pipe and checks which keys HostKeyboard hands out, when it reads the
 * descriptor and how it notices the end of input. The first take_key() of a fresh keyboard reads
 * at once; later ones need input_signalled() or enough time on the virtual clock, so the tests
 * call one or move the other after writing. The fixture owns both pipe ends.
 */
#include "devices/host/host_keyboard.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <string>

#include "support/virtual_clock.h"

namespace qv {
namespace {

// Built from a list because a C string literal would end at the NUL: X(119) is the two bytes 0 and
// 119.
std::string X(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

class HostKeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(pipe(fds_), 0); }
  void TearDown() override {
    close(fds_[0]);
    if (fds_[1] >= 0) close(fds_[1]);
  }
  void type(const std::string& bytes) {
    ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void hang_up() {
    close(fds_[1]);
    // Marks the end as closed, so that TearDown does not close the same number twice.
    fds_[1] = -1;
  }
  bool input_waiting() {
    pollfd p{fds_[0], POLLIN, 0};
    // A timeout of 0 makes this a look without waiting, and the bytes stay in the pipe.
    return poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
  }

  int fds_[2] = {-1, -1};
  test::VirtualClock clock_;
};

TEST_F(HostKeyboardTest, DecodesWhatTheTerminalSends) {
  HostKeyboard keys(fds_[0], clock_);
  EXPECT_EQ(keys.take_key(), "");
  type("A\x1b[1;5H\x7f");
  keys.input_signalled();
  EXPECT_EQ(keys.take_key(), "A");
  EXPECT_TRUE(keys.key_ready());
  EXPECT_EQ(keys.take_key(), X(119));
  EXPECT_EQ(keys.take_key(), "\x08");
  EXPECT_EQ(keys.take_key(), "");
  EXPECT_FALSE(keys.hung_up());
}

// A paste of a few KB is taken in with one read, not a call per key.
TEST_F(HostKeyboardTest, OneReadTakesAWholeBurst) {
  HostKeyboard keys(fds_[0], clock_);
  type(std::string(3000, 'x'));
  EXPECT_EQ(keys.take_key(), "x");
  EXPECT_FALSE(input_waiting());
  // Counts from 1 for the key taken above; the cap of 4000 ends the loop if keys never run out.
  int n = 1;
  while (!keys.take_key().empty() && n < 4000) ++n;
  EXPECT_EQ(n, 3000);
}

// A busy program polls on every pass; the terminal is read when the event
// loop saw it readable or once a poll interval has passed, not on every call.
TEST_F(HostKeyboardTest, ABusyProgramLooksAtTheTerminalOncePerInterval) {
  HostKeyboard keys(fds_[0], clock_);
  EXPECT_EQ(keys.take_key(), "");
  type("k");
  EXPECT_EQ(keys.take_key(), "");
  EXPECT_TRUE(input_waiting());
  clock_.advance_us(HostKeyboard::kPollIntervalUs);
  EXPECT_EQ(keys.take_key(), "k");
  type("j");
  keys.input_signalled();
  EXPECT_EQ(keys.take_key(), "j");
}

TEST_F(HostKeyboardTest, LoneEscapeComesAfterItsDeadline) {
  HostKeyboard keys(fds_[0], clock_);
  clock_.advance_us(1000);
  type("\x1b");
  EXPECT_EQ(keys.take_key(), "");
  EXPECT_EQ(keys.escape_deadline_us(), 1000 + kEscapeDelayUs);
  clock_.advance_us(kEscapeDelayUs - 1);
  EXPECT_EQ(keys.take_key(), "");
  clock_.advance_us(1);
  EXPECT_EQ(keys.take_key(), "\x1b");
  EXPECT_EQ(keys.escape_deadline_us(), -1);
}

TEST_F(HostKeyboardTest, KeysBeforeAHangUpStillCome) {
  HostKeyboard keys(fds_[0], clock_);
  type("ab");
  hang_up();
  EXPECT_EQ(keys.take_key(), "a");
  EXPECT_EQ(keys.take_key(), "b");
  // The read that brought "ab" did not meet the end of the pipe; only another read does, and the
  // clock stands still, so it has to be signalled.
  EXPECT_FALSE(keys.hung_up());
  keys.input_signalled();
  EXPECT_EQ(keys.take_key(), "");
  EXPECT_TRUE(keys.hung_up());
  EXPECT_EQ(keys.take_key(), "");
}

}  // namespace
}  // namespace qv
