#include "devices/host/host_devices.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace qv {
namespace {

// The host devices on a pty that plays the user's terminal. Each case runs
// in a child process of its own, since the signal handlers and what they
// noted belong to the whole process; the child tells by its exit code how
// far it got.
enum Outcome { kAsked = 0, kHungUpTooSoon = 1, kWrongStatus = 2, kKeyReadWaited = 3, kNoPty = 4 };

// Builds the devices, lets `go_away` end the terminal, then checks the status
// the devices report and that a wait for a key ends at once.
template <typename GoAway>
int hang_up_in_child(int want_status, GoAway go_away) {
  alarm(30);  // a key wait that never ends fails the case instead of hanging it
  setenv("TERM", "xterm-256color", 1);
  int master = -1, slave = -1;
  winsize ws{25, 80, 0, 0};
  if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) return kNoPty;
  fcntl(master, F_SETFL, O_NONBLOCK);
  HostDevices host(HostOptions{}, slave, slave);
  Devices& dev = host.devices();
  if (devices_hung_up(dev) != 0) return kHungUpTooSoon;
  go_away(master);
  try {
    wait_for_key(dev);
    return kKeyReadWaited;
  } catch (const TerminalGone&) {
  }
  return devices_hung_up(dev) == want_status ? kAsked : kWrongStatus;
}

TEST(HostDevicesHangUp, ASignalToEndIsAHangUpWithItsStatus) {
  for (int sig : {SIGHUP, SIGTERM, SIGINT}) {
    EXPECT_EXIT(std::_Exit(hang_up_in_child(128 + sig, [sig](int) { raise(sig); })),
                testing::ExitedWithCode(kAsked), "")
        << strsignal(sig);
  }
}

// Nothing sends a signal: the terminal's input ends, and the key wait that
// sees it ends too.
TEST(HostDevicesHangUp, ATerminalThatGoesAwayIsAHangUp) {
  EXPECT_EXIT(std::_Exit(hang_up_in_child(128 + SIGHUP, [](int master) { close(master); })),
              testing::ExitedWithCode(kAsked), "");
}

}  // namespace
}  // namespace qv
