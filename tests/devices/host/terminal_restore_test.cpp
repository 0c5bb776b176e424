#include "devices/host/terminal_restore.h"

#include <fcntl.h>
#include <gtest/gtest.h>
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
                         testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE,
                                         SIGILL, SIGABRT),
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
}

}  // namespace
}  // namespace qv
