#include "devices/host/terminal_restore.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace qv {
namespace {

// A pty whose slave plays the user's terminal; the death tests' children
// change its modes and end, and the parent reads what they left behind.
struct Pty {
  int master = -1, slave = -1;
  termios original{};
  Pty() {
    EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    fcntl(master, F_SETFL, O_NONBLOCK);
    tcgetattr(slave, &original);
  }
  ~Pty() {
    close(master);
    close(slave);
  }
  std::string output() const {
    std::string out;
    char buf[256];
    for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;)
      out.append(buf, static_cast<size_t>(n));
    return out;
  }
  bool modes_are_original() const {
    termios now{};
    tcgetattr(slave, &now);
    return now.c_lflag == original.c_lflag && now.c_iflag == original.c_iflag &&
           now.c_oflag == original.c_oflag;
  }
};

// What the program does to the terminal before it ends: raw modes, and the
// reset text that the restore must send.
void take_over(int fd) {
  rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  terminal_restore_arm(fd);
  terminal_restore_set_reset("<reset>");
  termios raw{};
  tcgetattr(fd, &raw);
  cfmakeraw(&raw);
  tcsetattr(fd, TCSANOW, &raw);
}

class TerminalRestore : public testing::TestWithParam<int> {};

TEST_P(TerminalRestore, SignalRestoresThenEndsTheProcessWithIt) {
  const int sig = GetParam();
  Pty pty;
  EXPECT_EXIT(
      {
        take_over(pty.slave);
        raise(sig);
        std::_Exit(0);
      },
      testing::KilledBySignal(sig), "");
  EXPECT_TRUE(pty.modes_are_original()) << strsignal(sig);
  EXPECT_EQ(pty.output(), "<reset>") << strsignal(sig);
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminalRestore,
                         testing::Values(SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

bool readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

// A request to end leaves the terminal as it is and the process running: it
// is noted and the descriptor wakes the event loop, and the restore comes
// with the normal exit. The child tells by its exit code what it found.
class TerminalEndRequest : public testing::TestWithParam<int> {};

TEST_P(TerminalEndRequest, IsNotedAndTheExitRestores) {
  const int sig = GetParam();
  Pty pty;
  EXPECT_EXIT(
      {
        take_over(pty.slave);
        // The pipe may come from the test process, with an earlier child's
        // wake-ups in it.
        for (char c; read(terminal_end_fd(), &c, 1) == 1;) {
        }
        if (terminal_end_signal() != 0 || readable(terminal_end_fd())) std::_Exit(1);
        raise(sig);
        if (terminal_end_signal() != sig) std::_Exit(2);
        if (!readable(terminal_end_fd())) std::_Exit(3);
        raise(sig == SIGHUP ? SIGTERM : SIGHUP);  // the first to come is kept
        if (terminal_end_signal() != sig) std::_Exit(4);
        termios now{};
        tcgetattr(pty.slave, &now);
        if (now.c_lflag & ICANON) std::_Exit(5);  // restored too early
        std::exit(128 + sig);
      },
      testing::ExitedWithCode(128 + sig), "");
  EXPECT_TRUE(pty.modes_are_original()) << strsignal(sig);
  EXPECT_EQ(pty.output(), "<reset>") << strsignal(sig);
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminalEndRequest, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST(TerminalRestoreExit, ExitRestoresOnce) {
  Pty pty;
  EXPECT_EXIT(
      {
        take_over(pty.slave);
        terminal_restore_now();
        tcsetattr(pty.slave, TCSANOW, &pty.original);
        std::exit(3);
      },
      testing::ExitedWithCode(3), "");
  EXPECT_EQ(pty.output(), "<reset>");  // not again at exit
  EXPECT_EXIT(
      {
        take_over(pty.slave);
        std::exit(4);
      },
      testing::ExitedWithCode(4), "");
  EXPECT_TRUE(pty.modes_are_original());
  EXPECT_EQ(pty.output(), "<reset>");
}

TEST(TerminalRestoreExit, DisarmedLeavesTheTerminalAlone) {
  Pty pty;
  EXPECT_EXIT(
      {
        take_over(pty.slave);
        terminal_restore_disarm();
        raise(SIGTERM);
      },
      testing::KilledBySignal(SIGTERM), "");
  EXPECT_FALSE(pty.modes_are_original());
  EXPECT_EQ(pty.output(), "");
  // Nothing holds the terminal any more: a request to end ends the process.
  for (int sig : {SIGINT, SIGHUP}) {
    EXPECT_EXIT(
        {
          take_over(pty.slave);
          terminal_restore_disarm();
          raise(sig);
          std::_Exit(0);
        },
        testing::KilledBySignal(sig), "")
        << strsignal(sig);
  }
  EXPECT_EQ(pty.output(), "");
}

}  // namespace
}  // namespace qv
