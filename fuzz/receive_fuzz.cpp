// Any bytes from the line through the terminal loop's receive path, with the
// first input byte choosing strip pairs, echo, split-screen and IBM 3101
// mode: no crash, the escape sequence kept bounded, the screen model whole
// (rows a permutation, row 25 in its place, cursors on the screen), the 3101
// state in range, and every byte taken.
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

// Nobody types, except that a wait for a key (the keyboard line a remote
// asks for) is answered with Enter, so the program never waits for ever.
class NoKeys : public KeyboardBackend {
 public:
  std::string take_key() override {
    if (!enter_owed) return "";
    enter_owed = false;
    return "\r";
  }
  bool enter_owed = false;
};

class StillClock : public Clock {
 public:
  explicit StillClock(NoKeys& keys) : keys_(keys) {}
  int64_t now_us() override { return now_; }
  std::tm local_now() override { return std::tm{}; }
  void wait(int64_t deadline_us, bool wake_on_input) override {
    if (wake_on_input) keys_.enter_owed = true;
    now_ = deadline_us > now_ ? deadline_us : now_ + 1;
  }

 private:
  NoKeys& keys_;
  int64_t now_ = 0;
};

bool model_whole(const ScreenModel& m) {
  if (m.write_page < 0 || m.write_page >= kTextPages || m.show_page < 0 ||
      m.show_page >= kTextPages)
    return false;
  for (const ScreenPage& p : m.pages) {
    bool seen[kScreenRows] = {};
    for (uint8_t r : p.order) {
      if (r >= kScreenRows || seen[r]) return false;
      seen[r] = true;
    }
    if (p.order[kScreenRows - 1] != kScreenRows - 1) return false;
    if (p.row < 1 || p.row > kScreenRows || p.col < 1 || p.col > kScreenCols) return false;
  }
  return true;
}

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
  NoKeys keys;
  StillClock clock(keys);
  Devices dev;
  dev.clock = &clock;
  dev.keyboard = &keys;
  dev.find_port = [&](std::string_view) -> LineBackend* { return &line; };
  SessionState s(dev);
  line_open(dev, "COM1:300,N,8,1");
  s.line.echo = mode & 1;
  s.split.on = mode & 2;
  s.ibm3101.on = mode & 16;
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
    if (!model_whole(dev.screen)) std::abort();
    if (s.ibm3101.escape < 0 || s.ibm3101.escape > 3) std::abort();
    if (s.prompt.saved_row < 1 || s.prompt.saved_row > kScreenRows || s.prompt.saved_col < 1 ||
        s.prompt.saved_col > kScreenCols)
      std::abort();
  }
  if (!line.drained() || line_waiting(dev) != 0) std::abort();
  return 0;
}
