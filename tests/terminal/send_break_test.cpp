/*
 * Tests send_break on two kinds of line. On the simulated line a typed key goes through the
 * terminal loop, and virtual time lets the length of the break and the register writes be compared
 * exactly. On a pty pair made by a socat child process, send_break is called directly on a real
 * termios port, whose state is sampled during the pause, and bytes are then passed both ways. The
 * pty fixture needs its steps in order: socat started, its log showing it ready, then the port and
 * the peer opened.
 */
#include "terminal/send_break.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "devices/host/termios_port.h"
#include "session/line_settings.h"
#include "support/program_rig.h"

extern char** environ;

namespace qv {
namespace {

constexpr int kCtrlEnd = 117;

// ---- On the simulated line, in virtual time --------------------------------------

class BreakOnSimulatedLine : public ::testing::Test, public test::ProgramRig {
 protected:
  void SetUp() override { start_terminal(); }
};

struct FormatCase {
  const char *baud, *parity, *data_bits, *stop_bits;
  int control;
};

// The expected control values follow the UART's line control bits: 7 data bits give 2, parity on
// adds 8, even adds 0x10, so 300,E,7,1 is 0x1A; 8 data bits give 3 and two stop bits add 4, so
// 1200,N,8,2 is 0x07.
TEST_F(BreakOnSimulatedLine, ThreeTicksOfBreakAndTheFormatPutBack) {
  const FormatCase cases[] = {
      {"300", "E", "7", "1", 0x1A}, {"1200", "N", "8", "2", 0x07}, {"300", "O", "7", "1", 0x0A}};
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.control);
    s.line.baud = c.baud;
    s.line.parity = c.parity;
    s.line.data_bits = c.data_bits;
    s.line.stop_bits = c.stop_bits;
    build_param_string(s);
    reopen_line(s);
    ASSERT_EQ(uart_read(dev, s.work.uart_control_register), c.control);
    clock.advance_ticks(10);  // no pause of an earlier command still runs
    std::string before = screen();
    // The port's records grow from case to case, so each case looks only at the entries past these
    // counts.
    size_t breaks = com1.breaks().size();
    size_t controls = com1.line_controls().size();

    keys.extended(kCtrlEnd);
    settle(go(Step::LoopTop));

    ASSERT_EQ(com1.breaks().size(), breaks + 2);
    const auto& on = com1.breaks()[breaks];
    const auto& off = com1.breaks()[breaks + 1];
    EXPECT_TRUE(on.on);
    EXPECT_FALSE(off.on);
    EXPECT_EQ(off.at_us - on.at_us, ticks_to_us(kBreakTicks));
    ASSERT_EQ(com1.line_controls().size(), controls + 2);
    // The break bit is set on top of the format, 0x1A becoming 0x5A, so clearing it brings the
    // same format back.
    EXPECT_EQ(com1.line_controls()[controls], c.control | 0x40);
    EXPECT_EQ(com1.line_controls()[controls + 1], c.control);
    EXPECT_EQ(uart_read(dev, s.work.uart_control_register), c.control);
    EXPECT_FALSE(com1.in_break());
    EXPECT_EQ(screen(), before) << "nothing is shown";
    EXPECT_EQ(com1.sent(), "");
  }
}

TEST_F(BreakOnSimulatedLine, TheTerminalGoesOnAfterTheBreak) {
  keys.extended(kCtrlEnd).type("ok");
  com1.deliver_at_ticks(clock.ticks() + 1, "hi");
  settle(go(Step::LoopTop));
  EXPECT_EQ(com1.sent(), "ok");
  EXPECT_NE(screen().find("hi"), std::string::npos);
}

// ---- On a socat pty pair ----------------------------------------------------------

constexpr int kPollMs = 5000;  // bound on each wait; never reached when all is well

// A hang-up also counts as readable, so callers must still check what read returns; a timeout or a
// failed poll gives false.
bool readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, kPollMs) > 0;
}

// The program's port on one pty of a socat pair, a peer on the other. A pty
// takes break requests without passing them on, so the break is seen in the
// port's own state while the pause runs; the format is seen in the port's
// termios and in what crosses the pair afterwards.
class BreakOnSocatPair : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/qv-break-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    int err[2];
    // Close-on-exec keeps both pipe ends out of socat, except for the copy made on its descriptor
    // 2, its error output.
    ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // Raw mode without echo lets bytes cross unchanged and keeps them from coming back to their
    // sender.
    std::string a = "pty,raw,echo=0,link=" + dir_ + "/A", b = "pty,raw,echo=0,link=" + dir_ + "/B";
    char* argv[] = {const_cast<char*>("socat"),
                    const_cast<char*>("-d"),
                    const_cast<char*>("-d"),
                    a.data(),
                    b.data(),
                    nullptr};
    int rc = posix_spawnp(&pid_, "socat", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(err[1]);
    log_ = err[0];
    if (rc != 0) {
      // The pid means nothing after a failed spawn; -1 keeps TearDown, which runs after a skip
      // too, from signalling it.
      pid_ = -1;
      GTEST_SKIP() << "socat is not installed";
    }
    // The links A and B can be opened only once socat has made both ptys.
    ASSERT_TRUE(wait_for_log("starting data transfer loop")) << log_text_;
    port_ = std::make_unique<TermiosPort>(dir_ + "/A");
    dev.clock = &clock;
    dev.find_port = [this](std::string_view name) -> LineBackend* {
      return name == "COM1" ? port_.get() : nullptr;
    };
    // Non-blocking, so that a read with nothing there returns at once instead of hanging the test.
    peer_ = ::open((dir_ + "/B").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(peer_, 0);
  }

  void TearDown() override {
    port_.reset();
    if (peer_ >= 0) ::close(peer_);
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (log_ >= 0) ::close(log_);
    std::filesystem::remove_all(dir_);
  }

  bool wait_for_log(const std::string& text) {
    char buf[512];
    for (int rounds = 0; rounds < 100; ++rounds) {
      // The whole log so far is searched, so a text split over two reads is still found.
      if (log_text_.find(text) != std::string::npos) return true;
      if (!readable(log_)) return false;
      ssize_t n = ::read(log_, buf, sizeof buf);
      // Zero means socat has gone: SetUp closed its own copy of the write end, so the pipe ends
      // with the child.
      if (n <= 0) return false;
      log_text_.append(buf, static_cast<size_t>(n));
    }
    return false;
  }

  std::string peer_reads(size_t n) {
    std::string got;
    char buf[256];
    for (int rounds = 0; got.size() < n && rounds < 1000; ++rounds) {
      // No terminal loop runs in this fixture, so the port is serviced by hand before each wait.
      port_->service();
      if (!readable(peer_)) break;
      ssize_t k = ::read(peer_, buf, sizeof buf);
      if (k > 0) got.append(buf, static_cast<size_t>(k));
    }
    return got;
  }

  std::string program_reads(size_t n) {
    std::string got;
    for (int rounds = 0; got.size() < n && rounds < 1000; ++rounds) {
      // Bytes the port already holds are taken first; the descriptor is polled only when there are
      // none.
      if (line_waiting(dev) == 0 && !readable(port_->fd())) break;
      got += line_read(dev, line_waiting(dev));
    }
    return got;
  }

  termios port_termios() const {
    termios t{};
    tcgetattr(port_->fd(), &t);
    return t;
  }

  std::string dir_, log_text_;
  pid_t pid_ = -1;
  int log_ = -1;
  int peer_ = -1;
  std::unique_ptr<TermiosPort> port_;
  test::WatchingClock clock;
  Devices dev;
  // Built from dev, so it must stay declared after it.
  SessionState s{dev};
};

TEST_F(BreakOnSocatPair, TheBreakHoldsThroughThePauseAndTheFormatStays) {
  line_open(dev, "COM1:1200,E,7,1,CS,DS");
  termios before = port_termios();
  int control = uart_read(dev, s.work.uart_control_register);
  bool break_seen = false, break_ended_early = false;
  clock.on_wait = [&] {
    break_seen = break_seen || port_->in_break();
    // Samples off, on, on leave this false; an off after an on, while send_break still waits, sets
    // it.
    break_ended_early = break_ended_early || (break_seen && !port_->in_break());
  };

  EXPECT_EQ(send_break(s).step, Step::LoopTop);

  EXPECT_TRUE(break_seen) << "the port is in the break state while the pause runs";
  EXPECT_FALSE(break_ended_early);
  EXPECT_FALSE(port_->in_break());
  EXPECT_EQ(uart_read(dev, s.work.uart_control_register), control);
  termios after = port_termios();
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));

  line_write(dev, "ATZ\r");
  EXPECT_EQ(peer_reads(4), "ATZ\r");
  // 0xC1 is 'A' (0x41) with the top bit set: seven data bits drop that bit, eight would keep it
  // and the comparison would fail.
  ASSERT_EQ(::write(peer_, "\xC1K", 2), 2);
  EXPECT_EQ(program_reads(2), "AK") << "still seven data bits";
}

}  // namespace
}  // namespace qv
