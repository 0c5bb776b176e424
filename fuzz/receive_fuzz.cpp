// Any bytes from the line through the terminal loop's receive path, with the
// first input byte choosing strip pairs, echo and split-screen: no crash, the
// escape sequence kept bounded, the cursor on the screen, and every byte taken.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/session_state.h"
#include "devices/devices.h"
#include "devices/keyboard_backend.h"
#include "program/driver.h"

using namespace qv;

namespace {

class StillClock : public Clock {
 public:
  int64_t now_us() override { return now_; }
  std::tm local_now() override { return std::tm{}; }
  void wait(int64_t deadline_us, bool) override {
    now_ = deadline_us > now_ ? deadline_us : now_ + 1;
  }

 private:
  int64_t now_ = 0;
};

class NoKeys : public KeyboardBackend {
 public:
  std::string take_key() override { return ""; }
};

// The far end: the fuzz input, in pieces of a few hundred bytes.
class FuzzLine : public LineBackend {
 public:
  FuzzLine(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  void open(const LineParams&) override { open_ = true; }
  void close() override { open_ = false; }
  bool is_open() const override { return open_; }
  size_t read(uint8_t* out, size_t max) override {
    size_t n = std::min({max, size_ - at_, size_t{300}});
    std::memcpy(out, data_ + at_, n);
    at_ += n;
    return n;
  }
  void write(std::string_view) override {}
  void set_line_control(uint8_t) override {}
  bool transmitter_empty() override { return true; }
  bool drained() const { return at_ == size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
  bool open_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  FuzzLine line(data + 1, size - 1);
  StillClock clock;
  NoKeys keys;
  Devices dev;
  dev.clock = &clock;
  dev.keyboard = &keys;
  dev.find_port = [&](std::string_view) -> LineBackend* { return &line; };
  SessionState s(dev);
  line_open(dev, "COM1:300,N,8,1");
  s.line.echo = mode & 1;
  s.split.on = mode & 2;
  s.line.strip_count = (mode >> 2) & 3;
  s.line.strips[0] = {'\0', ""};
  s.line.strips[1] = {'\n', "\r"};
  s.line.strips[2] = {'\x1b', ""};

  Next next = go(Step::LoopTop);
  for (int steps = 0; steps < 1000000; ++steps) {
    if (next.step == Step::Idle && line.drained()) break;
    if (next.step == Step::Exit) std::abort();
    next = run_step(s, next);
    if (s.screen_codes.sequence.size() > kMaxSequence) std::abort();
    int r = cursor_row(dev), c = cursor_col(dev);
    if (r < 1 || r > kScreenRows || c < 1 || c > kScreenCols) std::abort();
  }
  if (!line.drained() || line_waiting(dev) != 0) std::abort();
  return 0;
}
