// Any bytes from the line through the terminal loop's receive path, with the
// first input byte choosing strip pairs, echo, split-screen, IBM 3101 mode
// ANSI mode (with either character set) and the review shown: no crash, the
// escape sequence kept bounded, the screen model whole (rows a permutation,
// row 25 in its place, cursors on the screen, a shown review within its
// document), the 3101 state in range, in ANSI mode row 25 never written by
// the remote, and every byte taken.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/session_state.h"
#include "devices/devices.h"
#include "devices/scroll_back.h"
#include "program/driver.h"
#include "support/scripted_keyboard.h"
#include "support/simulated_line.h"
#include "support/virtual_clock.h"
#include "terminal/ansi_engine.h"

using namespace qv;

namespace {

// The far end sends the input in pieces of a few hundred bytes, one piece a
// tick, so that sequences are cut wherever the fuzzer puts them. The doubles
// are set up here rather than through the program rig: its file system would
// make a directory on disk for every input, a few times the cost of the run.
constexpr size_t kPiece = 300;

// Nobody types, but a keyboard line the remote asks for is answered with
// Enter, long after everything has arrived, so the program goes on.
constexpr int kEnters = 16;
constexpr double kEnterTick = 1e9;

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
  if (m.review.on && (m.review.top < document_first(m) || m.review.top > document_last_top(m)))
    return false;
  return m.kept.rows.size() <= m.kept.limit;
}

bool state_sound(const SessionState& s, const Devices& dev) {
  return s.screen_codes.sequence.size() <= kMaxSequence && model_whole(dev.screen) &&
         s.ibm3101.escape >= 0 && s.ibm3101.escape <= 3 && s.prompt.saved_row >= 1 &&
         s.prompt.saved_row <= kScreenRows && s.prompt.saved_col >= 1 &&
         s.prompt.saved_col <= kScreenCols;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  test::VirtualClock clock;
  test::ScriptedKeyboard keys(clock);
  test::SimulatedLine line(clock);
  for (int i = 0; i < kEnters; ++i) keys.at_tick(kEnterTick + i).enter();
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
  s.ibm3101.on = mode & 16;
  s.ansi.on = !s.ibm3101.on && (mode & 32);
  s.ansi.utf8 = mode & 64;
  ansi_reset(s.ansi);
  const ScreenRow status = screen_row(dev.screen, 0, kScreenRows);
  // Only the typing line of split screen writes row 25 here.
  const bool row25_kept = s.ansi.on && !s.split.on;
  s.line.strip_count = (mode >> 2) & 3;
  s.line.strips[0] = {'\0', ""};
  s.line.strips[1] = {'\n', "\r"};
  s.line.strips[2] = {'\x1b', ""};
  dev.screen.kept.limit = 50;  // the ring wraps within a short input
  if (mode & 32) screen_show_review(dev, ReviewView{});

  Next next = go(Step::LoopTop);
  try {
    for (int steps = 0; steps < 1000000; ++steps) {
      if (next.step == Step::Idle && line.undelivered() == 0) break;
      if (next.step == Step::Exit) std::abort();
      next = run_step(s, next);
      if (!state_sound(s, dev)) std::abort();
      if (row25_kept && screen_row(dev.screen, 0, kScreenRows) != status) std::abort();
    }
  } catch (const test::ClockStalled&) {
    return 0;  // more keyboard lines asked for than Enters typed: the program waits
  }
  if (line.undelivered() != 0 || line_waiting(dev) != 0) std::abort();
  return 0;
}
