// The port against a socat pty pair, the way a user wires a test peer: the
// program on one link, a terminal program on the other.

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
#include <optional>
#include <string>

#include "devices/device_error.h"
#include "devices/host/termios_port.h"
#include "devices/line_params.h"

extern char** environ;

namespace qv {
namespace {

constexpr int kPollMs = 5000;  // bound on each wait; never reached when all is well

class SocatPair : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/qv-socat-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    a_ = dir_ + "/A";
    b_ = dir_ + "/B";
    int err[2];
    ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::string link_a = "pty,raw,echo=0,link=" + a_, link_b = "pty,raw,echo=0,link=" + b_;
    char* argv[] = {const_cast<char*>("socat"),
                    const_cast<char*>("-d"),
                    const_cast<char*>("-d"),
                    link_a.data(),
                    link_b.data(),
                    nullptr};
    int rc = posix_spawnp(&pid_, "socat", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(err[1]);
    if (rc != 0) {
      ::close(err[0]);
      pid_ = -1;
      GTEST_SKIP() << "socat is not installed";
    }
    log_ = err[0];
    ASSERT_TRUE(wait_for_log("starting data transfer loop")) << log_text_;
  }

  void TearDown() override {
    if (peer_ >= 0) ::close(peer_);
    stop_socat();
    if (log_ >= 0) ::close(log_);
    std::filesystem::remove_all(dir_);
  }

  void stop_socat() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  // socat says on stderr when both ptys and their links are made.
  bool wait_for_log(const std::string& text) {
    char buf[512];
    for (int rounds = 0; rounds < 100; ++rounds) {
      if (log_text_.find(text) != std::string::npos) return true;
      pollfd p{log_, POLLIN, 0};
      if (poll(&p, 1, kPollMs) <= 0) return false;
      ssize_t n = ::read(log_, buf, sizeof buf);
      if (n <= 0) return false;
      log_text_.append(buf, static_cast<size_t>(n));
    }
    return false;
  }

  void open_peer() {
    peer_ = ::open(b_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(peer_, 0);
  }

  static bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, kPollMs) > 0;
  }

  std::string peer_reads(size_t n) {
    std::string got;
    char buf[1024];
    for (int rounds = 0; got.size() < n && rounds < 1000 && readable(peer_); ++rounds) {
      ssize_t k = ::read(peer_, buf, sizeof buf);
      if (k > 0) got.append(buf, static_cast<size_t>(k));
    }
    return got;
  }

  static std::string port_reads(TermiosPort& port, size_t n) {
    std::string got;
    uint8_t buf[1024];
    for (int rounds = 0; got.size() < n && rounds < 1000 && readable(port.fd()); ++rounds) {
      size_t k = port.read(buf, sizeof buf);
      got.append(reinterpret_cast<char*>(buf), k);
    }
    return got;
  }

  // A string that no longer parses fails the test that uses it, and the
  // test goes on with the defaults instead of crashing the whole binary.
  LineParams params(const char* text) {
    std::optional<LineParams> parsed = parse_line_params(text);
    if (!parsed) ADD_FAILURE() << "does not parse: " << text;
    LineParams p = parsed.value_or(LineParams{});
    p.port = a_;
    return p;
  }

  std::string dir_, a_, b_, log_text_;
  pid_t pid_ = -1;
  int log_ = -1;
  int peer_ = -1;
};

TEST_F(SocatPair, BytesBothWaysAndANewFormat) {
  TermiosPort port(a_);
  port.open(params("COM1:300,E,7,1,CS,DS"));
  open_peer();
  port.write("ATDT5551234\r");
  EXPECT_EQ(peer_reads(12), "ATDT5551234\r");
  ASSERT_EQ(::write(peer_, "CONNECT 300\r\n", 13), 13);
  EXPECT_EQ(port_reads(port, 13), "CONNECT 300\r\n");

  port.set_line_control(0x03);  // 8N1 for a transfer
  ASSERT_EQ(::write(peer_, "\x81\xFF", 2), 2);
  EXPECT_EQ(port_reads(port, 2), "\x81\xFF");
  port.set_line_control(0x1A);  // back to seven bits
  ASSERT_EQ(::write(peer_, "\xC1", 1), 1);
  EXPECT_EQ(port_reads(port, 1), "A");
}

TEST_F(SocatPair, ThePeerGoingAwayIsReportedOnce) {
  TermiosPort port(a_);
  port.open(params("COM1:9600,N,8,1"));
  stop_socat();
  ASSERT_TRUE(readable(port.fd()));  // the hang-up
  int failures = 0;
  uint8_t buf[64];
  for (int i = 0; i < 5; ++i) {
    try {
      port.read(buf, sizeof buf);
    } catch (const DeviceFailure& f) {
      EXPECT_EQ(f.number, 57);
      ++failures;
    }
  }
  EXPECT_EQ(failures, 1);
  EXPECT_FALSE(port.is_open());
}

}  // namespace
}  // namespace qv
