#include "devices/host/termios_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "devices/device_error.h"
#include "devices/devices.h"
#include "devices/line_params.h"
#include "support/virtual_clock.h"

namespace qv {
namespace {

constexpr int kPollMs = 2000;  // bound on each wait for the pty; never reached when all is well

// ---- The pure parts --------------------------------------------------------------

TEST(TermiosMapping, LineControlToTermios) {
  struct Case {
    uint8_t control;
    tcflag_t size;
    bool two_stop, parity, odd, stick, strip;
  };
  const std::vector<Case> cases = {
      {0x02, CS7, false, false, false, false, true},   // 7N1
      {0x1A, CS7, false, true, false, false, true},    // 7E1
      {0x0A, CS7, false, true, true, false, true},     // 7O1
      {0x2A, CS7, false, true, true, true, true},      // 7M1: stuck at 1
      {0x3A, CS7, false, true, false, true, true},     // 7S1: stuck at 0
      {0x03, CS8, false, false, false, false, false},  // 8N1
      {0x1F, CS8, true, true, false, false, false},    // 8E2
      {0x00, CS5, false, false, false, false, true},   // 5N1
      {0x05, CS6, true, false, false, false, true},    // 6N2
      {0x43, CS8, false, false, false, false, false},  // the break bit is not a format
  };
  EXPECT_EQ(received_data_mask(0x00), 0x1F);
  EXPECT_EQ(received_data_mask(0x01), 0x3F);
  EXPECT_EQ(received_data_mask(0x1A), 0x7F);
  EXPECT_EQ(received_data_mask(0x43), 0xFF);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "control 0x" << std::hex << int(c.control));
    termios t{};
    t.c_cflag = CSIZE | CSTOPB | PARENB | PARODD | CMSPAR;  // all to be replaced
    t.c_iflag = ISTRIP | INPCK;
    apply_line_control(t, c.control, false);
    EXPECT_EQ(t.c_cflag & CSIZE, c.size);
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.two_stop);
    EXPECT_EQ((t.c_cflag & PARENB) != 0, c.parity);
    EXPECT_EQ((t.c_cflag & PARODD) != 0, c.odd);
    EXPECT_EQ((t.c_cflag & CMSPAR) != 0, c.stick);
    EXPECT_EQ(t.c_iflag & ISTRIP, 0u);  // short words are cut by the port, not the kernel
    EXPECT_EQ(received_data_mask(c.control) != 0xFF, c.strip);
    EXPECT_EQ(t.c_iflag & INPCK, 0u);
  }
  termios t{};
  apply_line_control(t, 0x1A, true);  // PE asks the kernel to check parity
  EXPECT_NE(t.c_iflag & INPCK, 0u);
  apply_line_control(t, 0x03, true);  // no parity, nothing to check
  EXPECT_EQ(t.c_iflag & INPCK, 0u);
}

TEST(TermiosMapping, RawModeAndCarrier) {
  struct Case {
    const char* text;
    bool local;
  };
  for (const Case& c : {Case{"COM1:2400,N,8,1", true}, Case{"COM1:2400,N,8,1,CD0", true},
                        Case{"COM1:2400,N,8,1,CD", true}, Case{"COM1:2400,N,8,1,CD500", false}}) {
    SCOPED_TRACE(c.text);
    termios t{};
    t.c_iflag = IXON | IXOFF | ICRNL;
    t.c_oflag = OPOST | ONLCR;
    t.c_lflag = ECHO | ICANON | ISIG;
    t.c_cflag = HUPCL | CRTSCTS;
    std::optional<LineParams> parsed = parse_line_params(c.text);
    ASSERT_TRUE(parsed.has_value());
    make_raw(t, *parsed);
    EXPECT_EQ((t.c_cflag & CLOCAL) != 0, c.local);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL), 0u);  // XON/XOFF are the program's
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_lflag & (ECHO | ICANON | ISIG), 0u);
    EXPECT_EQ(t.c_cflag & (HUPCL | CRTSCTS), 0u);
    EXPECT_NE(t.c_cflag & CREAD, 0u);
    EXPECT_EQ(t.c_cc[VMIN], 1);
    EXPECT_EQ(cfgetospeed(&t), B2400);
    EXPECT_EQ(cfgetispeed(&t), B2400);
  }
}

TEST(TermiosMapping, SpeedsAndFailureNumbers) {
  EXPECT_EQ(termios_speed(110), B110);
  EXPECT_EQ(termios_speed(300), B300);
  EXPECT_EQ(termios_speed(115200), B115200);
  EXPECT_EQ(termios_speed(301), B0);
  for (long baud :
       {75, 110, 150, 300, 600, 1200, 1800, 2400, 4800, 9600, 19200, 38400, 57600, 115200})
    EXPECT_NE(termios_speed(baud), B0) << baud << " is accepted by the parser";

  EXPECT_EQ(open_failure_number(ENOENT), 68);
  EXPECT_EQ(open_failure_number(EACCES), 68);
  EXPECT_EQ(open_failure_number(EBUSY), 68);
  EXPECT_EQ(open_failure_number(ENXIO), 68);
  EXPECT_EQ(open_failure_number(EMFILE), 67);
  EXPECT_EQ(open_failure_number(EIO), 57);
}

TEST(TermiosMapping, DriverErrorCounters) {
  const LineErrorCounts base{3, 4, 5, 6};
  struct Case {
    LineErrorCounts after;
    bool check_parity;
    int failure;
  };
  const std::vector<Case> cases = {
      {{3, 4, 5, 6}, true, 0},   {{4, 4, 5, 6}, false, 57},  // framing
      {{3, 4, 6, 6}, false, 57},                             // the UART overran
      {{3, 5, 5, 6}, false, 0},                              // parity, unchecked
      {{3, 5, 5, 6}, true, 57},                              // parity, checked
      {{4, 5, 6, 7}, true, 69},  // the kernel's buffer overflowed: that is what counts
  };
  for (const Case& c : cases)
    EXPECT_EQ(line_error_failure(base, c.after, c.check_parity), c.failure);
}

// ---- The port on a pty ------------------------------------------------------------

// A pty: the port opens the slave, the test is the remote on the master. A pty
// forces CS8 and no parity on itself whatever it is asked, and ignores break
// requests, so the format is checked where a pty shows it (speed, stop bits,
// odd parity, the stripping of bit 7) and the break by the port's own state.
class PtyPort : public ::testing::Test {
 protected:
  void SetUp() override {
    int slave = -1;
    char name[256];
    ASSERT_EQ(openpty(&master_, &slave, name, nullptr, nullptr), 0);
    ::close(slave);
    fcntl(master_, F_SETFL, O_NONBLOCK);
    path_ = name;
  }
  void TearDown() override {
    if (master_ >= 0) ::close(master_);
  }

  // A string that no longer parses fails the test that uses it, and the
  // test goes on with the defaults instead of crashing the whole binary.
  LineParams params(const char* text) {
    std::optional<LineParams> parsed = parse_line_params(text);
    if (!parsed) ADD_FAILURE() << "does not parse: " << text;
    LineParams p = parsed.value_or(LineParams{});
    p.port = path_;
    return p;
  }

  static bool wait_for(int fd, short events) {
    pollfd p{fd, events, 0};
    return poll(&p, 1, kPollMs) > 0;
  }

  // What the remote receives: waits (bounded) until n bytes came, serving the
  // port's queue in between as the host's event loop does.
  std::string remote_reads(TermiosPort& port, size_t n) {
    std::string got;
    char buf[4096];
    for (int rounds = 0; got.size() < n && rounds < 10000; ++rounds) {
      port.service();
      if (!wait_for(master_, POLLIN)) break;
      ssize_t k = ::read(master_, buf, sizeof buf);
      if (k > 0) got.append(buf, static_cast<size_t>(k));
    }
    return got;
  }

  // What the port receives of n bytes the remote sent.
  static std::string port_reads(TermiosPort& port, size_t n) {
    std::string got;
    uint8_t buf[4096];
    for (int rounds = 0; got.size() < n && rounds < 1000; ++rounds) {
      if (!wait_for(port.fd(), POLLIN)) break;
      size_t k = port.read(buf, sizeof buf);
      got.append(reinterpret_cast<char*>(buf), k);
    }
    return got;
  }

  void remote_writes(std::string_view bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  termios port_termios(const TermiosPort& port) {
    termios t{};
    EXPECT_EQ(tcgetattr(port.fd(), &t), 0);
    return t;
  }

  static int failure_of_read(TermiosPort& port) {
    uint8_t buf[16];
    try {
      port.read(buf, sizeof buf);
    } catch (const DeviceFailure& f) {
      return f.number;
    }
    return 0;
  }

  int master_ = -1;
  std::string path_;
};

TEST_F(PtyPort, BytesGoBothWays) {
  TermiosPort port(path_);
  port.open(params("COM1:9600,N,8,1"));
  ASSERT_TRUE(port.is_open());
  port.write("ATZ\r");
  EXPECT_EQ(remote_reads(port, 4), "ATZ\r");
  std::string all_bytes;
  for (int c = 0; c < 256; ++c) all_bytes += static_cast<char>(c);
  remote_writes(all_bytes);
  EXPECT_EQ(port_reads(port, 256), all_bytes);
  uint8_t buf[8];
  EXPECT_EQ(port.read(buf, sizeof buf), 0u);  // nothing more: no wait, no failure
}

// More than the kernel takes at once waits in the port and is watched for
// room; the stream arrives whole and in order.
TEST_F(PtyPort, OutputTheKernelCannotTakeYetIsQueued) {
  TermiosPort port(path_);
  port.open(params("COM1:115200,N,8,1"));
  std::string bytes(40000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('A' + i % 23);
  port.write(bytes);
  ASSERT_GT(port.queued(), 0u) << "the pty took everything; the queue is not exercised";
  EXPECT_FALSE(port.transmitter_empty());
  std::vector<pollfd> fds;
  port.add_poll_fds(fds);
  ASSERT_EQ(fds.size(), 1u);
  EXPECT_EQ(fds[0].events, POLLIN | POLLOUT);

  EXPECT_EQ(remote_reads(port, bytes.size()), bytes);
  EXPECT_EQ(port.queued(), 0u);
  EXPECT_TRUE(port.transmitter_empty());
  fds.clear();
  port.add_poll_fds(fds);
  EXPECT_EQ(fds[0].events, POLLIN);
}

TEST_F(PtyPort, ALineThatTakesNothingTimesOut) {
  TermiosPort port(path_);
  port.open(params("COM1:300,N,8,1"));
  std::string block(16 * 1024, 'x');
  int failure = 0;
  for (int i = 0; i < 16 && failure == 0; ++i) {
    try {
      port.write(block);
    } catch (const DeviceFailure& f) {
      failure = f.number;
    }
  }
  EXPECT_EQ(failure, 24);
  EXPECT_TRUE(port.is_open());
}

TEST_F(PtyPort, WordLengthAndParityTakeEffect) {
  TermiosPort port(path_);
  port.open(params("COM1:1200,E,7,1"));
  termios t = port_termios(port);
  EXPECT_EQ(cfgetispeed(&t), B1200);
  EXPECT_EQ(t.c_cflag & (PARODD | CSTOPB), 0u);
  remote_writes("\xC1");
  EXPECT_EQ(port_reads(port, 1), "A");  // seven bits
  // Only the parity changes, which a pty cannot take: that is no failure.
  EXPECT_NO_THROW(port.set_line_control(0x02));

  port.set_line_control(0x0F);  // 8 bits, odd parity, 2 stop bits
  t = port_termios(port);
  EXPECT_NE(t.c_cflag & PARODD, 0u);
  EXPECT_NE(t.c_cflag & CSTOPB, 0u);
  termios peer{};
  ASSERT_EQ(tcgetattr(master_, &peer), 0);  // the master reports the slave's settings
  EXPECT_NE(peer.c_cflag & CSTOPB, 0u);
  EXPECT_NE(peer.c_cflag & PARODD, 0u);
  remote_writes("\xC1");
  EXPECT_EQ(port_reads(port, 1), "\xC1");
  EXPECT_EQ(cfgetospeed(&t), B1200);  // the speed stays
}

TEST_F(PtyPort, BreakComesAndGoesAndLeavesTheFormat) {
  TermiosPort port(path_);
  port.open(params("COM1:300,E,7,1"));
  termios before = port_termios(port);
  port.set_line_control(0x1A | 0x40);
  EXPECT_TRUE(port.in_break());
  port.set_line_control(0x1A);
  EXPECT_FALSE(port.in_break());
  termios after = port_termios(port);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  port.write("ok");
  EXPECT_EQ(remote_reads(port, 2), "ok");
}

TEST_F(PtyPort, ADeviceThatGoesAwayIsReportedOnce) {
  TermiosPort port(path_);
  port.open(params("COM1:300,N,8,1"));
  remote_writes("bye");
  EXPECT_EQ(port_reads(port, 3), "bye");
  ::close(master_);
  master_ = -1;
  EXPECT_EQ(failure_of_read(port), 57);
  EXPECT_FALSE(port.is_open());
  EXPECT_EQ(failure_of_read(port), 0);
  port.write("anyone?");  // closed: nothing happens
  std::vector<pollfd> fds;
  port.add_poll_fds(fds);
  EXPECT_TRUE(fds.empty());
}

TEST_F(PtyPort, AWriteIntoAVanishedDeviceIsReportedOnce) {
  TermiosPort port(path_);
  port.open(params("COM1:300,N,8,1"));
  ::close(master_);
  master_ = -1;
  int failure = 0;
  try {
    port.write("x");
  } catch (const DeviceFailure& f) {
    failure = f.number;
  }
  EXPECT_EQ(failure, 57);
  EXPECT_FALSE(port.is_open());
  EXPECT_EQ(failure_of_read(port), 0);
}

TEST_F(PtyPort, OpenFailures) {
  auto failure_of_open = [&](TermiosPort& port) {
    try {
      port.open(params("COM1:300,N,8,1"));
    } catch (const DeviceFailure& f) {
      return f.number;
    }
    return 0;
  };
  TermiosPort missing("/dev/qv-no-such-port");
  EXPECT_EQ(failure_of_open(missing), 68);

  char file[] = "/tmp/qv-not-a-tty-XXXXXX";
  int fd = mkstemp(file);
  ASSERT_GE(fd, 0);
  ::close(fd);
  TermiosPort plain(file);
  EXPECT_EQ(failure_of_open(plain), 68);
  unlink(file);

  TermiosPort first(path_), second(path_);
  EXPECT_EQ(failure_of_open(first), 0);
  EXPECT_EQ(failure_of_open(second), 68);  // held by the first
  first.close();
  EXPECT_EQ(failure_of_open(second), 0);
}

// Reopening keeps DTR up (and with it a call); the program leaving hangs up.
TEST_F(PtyPort, OnlyTheLastCloseHangsUp) {
  termios t{};
  {
    TermiosPort port(path_);
    port.open(params("COM1:300,E,7,1"));
    port.close();
    ASSERT_EQ(tcgetattr(master_, &t), 0);
    EXPECT_EQ(t.c_cflag & HUPCL, 0u);
    port.open(params("COM1:300,E,7,1"));
  }
  ASSERT_EQ(tcgetattr(master_, &t), 0);
  EXPECT_NE(t.c_cflag & HUPCL, 0u);
}

TEST_F(PtyPort, ReopenWithNewParameters) {
  TermiosPort port(path_);
  port.open(params("COM1:300,E,7,1"));
  port.open(params("COM1:19200,N,8,2"));
  termios t = port_termios(port);
  EXPECT_EQ(cfgetospeed(&t), B19200);
  EXPECT_NE(t.c_cflag & CSTOPB, 0u);
  port.write("z");
  EXPECT_EQ(remote_reads(port, 1), "z");
}

// A pty has no modem lines: the hang-up is the speed 0 of termios, which the
// far end sees on the master, for about a second; then the line is as it was.
TEST_F(PtyPort, AHangUpIsTheSpeedZeroOfTermiosForAboutASecond) {
  struct SeeingClock : test::VirtualClock {
    void wait(int64_t deadline_us, bool wake_on_input) override {
      termios t{};
      if (tcgetattr(master, &t) == 0) seen.push_back({now_us(), cfgetospeed(&t)});
      VirtualClock::wait(deadline_us, wake_on_input);
    }
    int master = -1;
    std::vector<std::pair<int64_t, speed_t>> seen;  // the master's speed at each wait
  };
  SeeingClock clock;
  clock.master = master_;
  TermiosPort port(path_);
  Devices dev;
  dev.clock = &clock;
  dev.find_port = [&](std::string_view) -> LineBackend* { return &port; };
  line_open(dev, "COM1:2400,N,8,2");
  termios before{};
  ASSERT_EQ(tcgetattr(master_, &before), 0);
  ASSERT_EQ(cfgetospeed(&before), B2400);
  EXPECT_TRUE(line_has_call(dev)) << "a port that cannot tell counts as carrying a call";
  EXPECT_EQ(port.call_state(), CallState::Unknown);

  const int64_t start = clock.now_us();
  line_hang_up(dev);
  ASSERT_FALSE(clock.seen.empty());
  for (const auto& [at, speed] : clock.seen) EXPECT_EQ(speed, B0) << "at " << at - start;
  EXPECT_NEAR(static_cast<double>(clock.now_us() - start) / 1e6, kHangUpTicks / kTicksPerSecond,
              0.001);
  termios after{};
  ASSERT_EQ(tcgetattr(master_, &after), 0);
  EXPECT_EQ(cfgetospeed(&after), B2400);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_FALSE(port.dtr_dropped());
  line_write(dev, "still here");
  EXPECT_EQ(remote_reads(port, 10), "still here");
}

TEST_F(PtyPort, DtrDownAndUpAreEachDoneOnce) {
  TermiosPort port(path_);
  auto speed = [&] {
    termios t = port_termios(port);
    return cfgetospeed(&t);
  };
  port.open(params("COM1:9600,N,8,1"));
  port.set_dtr(false);
  port.set_dtr(false);
  EXPECT_TRUE(port.dtr_dropped());
  EXPECT_EQ(speed(), B0);
  port.set_dtr(true);
  port.set_dtr(true);
  EXPECT_EQ(speed(), B9600);
  // A reopen while it is down raises it with the new parameters.
  port.set_dtr(false);
  port.open(params("COM1:1200,N,8,1"));
  EXPECT_FALSE(port.dtr_dropped());
  EXPECT_EQ(speed(), B1200);
}

}  // namespace
}  // namespace qv
