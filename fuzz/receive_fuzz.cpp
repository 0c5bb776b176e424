// Any bytes from the line through the terminal loop's receive path, with the
// first input byte choosing strip pairs, echo and split-screen: no crash, the
// escape sequence kept bounded, the cursor on the screen, and every byte taken.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/session_state.h"
#include "devices/devices.h"
#include "program/driver.h"
#include "support/scripted_keyboard.h"
#include "support/simulated_line.h"
#include "support/virtual_clock.h"

using namespace qv;

namespace {

// The far end sends the input in pieces of a few hundred bytes, one piece a
// tick, so that sequences are cut wherever the fuzzer puts them. The doubles
// are set up here rather than through the program rig: its file system would
// make a directory on disk for every input, a few times the cost of the run.
constexpr size_t kPiece = 300;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  test::VirtualClock clock;
  test::ScriptedKeyboard keys(clock);
  test::SimulatedLine line(clock);
  Devices dev;
  dev.clock = &clock;
  dev.keyboard = &keys;
  dev.find_port = [&](std::string_view) -> LineBackend* { return &line; };
  SessionState s(dev);
  std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  for (size_t at = 0; at < input.size(); at += kPiece)
    line.deliver_at_ticks(static_cast<double>(at / kPiece), input.substr(at, kPiece));
  line_open(dev, "COM1:300,N,8,1");
  s.line.echo = mode & 1;
  s.split.on = mode & 2;
  s.line.strip_count = (mode >> 2) & 3;
  s.line.strips[0] = {'\0', ""};
  s.line.strips[1] = {'\n', "\r"};
  s.line.strips[2] = {'\x1b', ""};

  Next next = go(Step::LoopTop);
  for (int steps = 0; steps < 1000000; ++steps) {
    if (next.step == Step::Idle && line.undelivered() == 0) break;
    if (next.step == Step::Exit) std::abort();
    next = run_step(s, next);
    if (s.screen_codes.sequence.size() > kMaxSequence) std::abort();
    int r = cursor_row(dev), c = cursor_col(dev);
    if (r < 1 || r > kScreenRows || c < 1 || c > kScreenCols) std::abort();
  }
  if (line.undelivered() != 0 || line_waiting(dev) != 0) std::abort();
  return 0;
}
