#include "devices/host/host_clock.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

namespace qv {
namespace {

// SIGCONT reaches the wait as an event of its own (the presenter then puts
// the terminal back), and a change of size stays a change of size.
TEST(HostClock, AContinueAndAResizeEachReachTheirHook) {
  HostClock clock;
  int continued = 0, resized = 0;
  HostClock::Hooks hooks;
  hooks.continued = [&] { ++continued; };
  hooks.resized = [&] { ++resized; };
  clock.set_hooks(hooks);
  // Sent to this thread, which has both blocked: the clock's descriptor
  // holds them, whatever other threads the test binary runs.
  ASSERT_EQ(pthread_kill(pthread_self(), SIGCONT), 0);
  clock.wait(clock.now_us() + 10'000'000, false);
  EXPECT_EQ(continued, 1);
  EXPECT_EQ(resized, 0);
  ASSERT_EQ(pthread_kill(pthread_self(), SIGWINCH), 0);
  clock.wait(clock.now_us() + 10'000'000, false);
  EXPECT_EQ(continued, 1);
  EXPECT_EQ(resized, 1);
}

}  // namespace
}  // namespace qv
