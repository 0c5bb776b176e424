#include "devices/host/host_line_backend.h"

#include <gtest/gtest.h>

#include <string>

#include "devices/devices.h"
#include "devices/line_pump.h"
#include "support/simulated_line.h"
#include "support/virtual_clock.h"

namespace qv {
namespace {

// A simulated port with a descriptor to watch, as the termios port has.
class PolledLine : public HostLineBackend {
 public:
  explicit PolledLine(test::VirtualClock& clock) : line(clock) {}
  void open(const LineParams& params) override { line.open(params); }
  void close() override { line.close(); }
  bool is_open() const override { return line.is_open(); }
  size_t read(uint8_t* out, size_t max) override { return line.read(out, max); }
  void write(std::string_view bytes) override { line.write(bytes); }
  void set_line_control(uint8_t value) override { line.set_line_control(value); }
  bool transmitter_empty() override { return line.transmitter_empty(); }
  void add_poll_fds(std::vector<pollfd>& fds) override {
    fds.push_back({fd, static_cast<short>(POLLIN | (wants_out ? POLLOUT : 0)), 0});
  }

  test::SimulatedLine line;
  int fd = 7;
  bool wants_out = false;
};

struct LinePoll : ::testing::Test {
  LinePoll() {
    dev.clock = &clock;
    dev.find_port = [this](std::string_view port) -> LineBackend* {
      return port == "COM1" ? &com1 : &com2;
    };
    com2.fd = 8;
  }
  std::vector<pollfd> fds_now() {
    std::vector<pollfd> fds;
    line_add_poll_fds(dev, com1, fds);
    line_add_poll_fds(dev, com2, fds);
    return fds;
  }

  test::VirtualClock clock;
  PolledLine com1{clock}, com2{clock};
  Devices dev;
};

TEST_F(LinePoll, AFullBufferIsNotWatchedForInput) {
  line_open(dev, "COM1:300,E,7,1");
  std::vector<pollfd> fds = fds_now();
  ASSERT_EQ(fds.size(), 1u);
  EXPECT_EQ(fds[0].events, POLLIN);

  com1.line.deliver(std::string(5000, 'x'));
  line_service(dev);  // the wait's turn fills the buffer
  EXPECT_EQ(dev.line.received.count, 4096u);
  EXPECT_TRUE(fds_now().empty());
  com1.wants_out = true;
  fds = fds_now();
  ASSERT_EQ(fds.size(), 1u);
  EXPECT_EQ(fds[0].events, POLLOUT);

  line_read(dev, 255);  // room again: watched for input again
  fds = fds_now();
  ASSERT_EQ(fds.size(), 1u);
  EXPECT_EQ(fds[0].events, POLLIN | POLLOUT);
}

// A failure that waits for the program's next line call is not reported
// again by poll() on every wait until then.
TEST_F(LinePoll, APendingFailureIsNotWatchedForInput) {
  line_open(dev, "COM1:300,E,7,1");
  com1.line.deliver("ab");
  com1.line.fail_next_read(57);
  line_fill(dev);
  ASSERT_EQ(dev.line.pending_failure, 57);
  EXPECT_TRUE(fds_now().empty());
}

// Only the port the program has open is watched; one it closed, or one that
// closed itself, not at all.
TEST_F(LinePoll, OnlyTheOpenPortIsWatched) {
  EXPECT_TRUE(fds_now().empty());
  line_open(dev, "COM2:300,E,7,1");
  std::vector<pollfd> fds = fds_now();
  ASSERT_EQ(fds.size(), 1u);
  EXPECT_EQ(fds[0].fd, 8);
  line_open(dev, "COM1:300,E,7,1");
  fds = fds_now();
  ASSERT_EQ(fds.size(), 1u);
  EXPECT_EQ(fds[0].fd, 7);
  com1.line.fail_next_read(57, true);  // the device goes away
  line_fill(dev);
  EXPECT_THROW(line_waiting(dev), DeviceError);  // told once; nothing left pending
  EXPECT_TRUE(fds_now().empty());
  line_close(dev);
  EXPECT_TRUE(fds_now().empty());
}

}  // namespace
}  // namespace qv
