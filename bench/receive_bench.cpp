// The receive path of the terminal loop: 10 MB of text from the simulated
// line through stripping, the screen and flow control, capture off. The loop
// takes blocks of up to 255 and only the screen goes character by character.

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "support/program_rig.h"

namespace qv {
namespace {

// Lines of printable text with CR LF, now and then a tab, a bell-free
// control character and a NUL for the strip pair to remove.
std::string received_text(size_t bytes) {
  std::string text;
  text.reserve(bytes + 100);
  for (int line = 0; text.size() < bytes; ++line) {
    for (int c = 0; c < 70; ++c) text += static_cast<char>(' ' + (line * 7 + c) % 95);
    if (line % 5 == 0) text += "\tend\0", text += '\0';
    text += "\r\n";
  }
  text.resize(bytes);
  return text;
}

// The argument is the number of rows the review keeps: kReviewRows as the
// program runs (a flood of 10 MB fills the ring many times over), and 0 for
// the same path with nothing kept, side by side.
void BM_ReceivePath(benchmark::State& state) {
  test::ProgramRig rig;
  rig.dev.screen.kept.limit = static_cast<size_t>(state.range(0));
  rig.start_terminal();
  rig.s.line.strip_count = 2;
  rig.s.line.strips[0] = {'\0', ""};
  rig.s.line.strips[1] = {'\x7f', "."};
  const std::string text = received_text(10 << 20);
  for (auto _ : state) {
    rig.com1.deliver(text);
    Next next = rig.settle(go(Step::LoopTop), 1 << 30);
    if (next.step != Step::Idle || rig.com1.undelivered() != 0)
      state.SkipWithError("the loop stopped early");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReceivePath)->Arg(kReviewRows)->Arg(0)->Unit(benchmark::kMillisecond);

// A remote's coloured screens: a colour change every few words, a cursor
// position now and then, a clear per screen.
std::string coloured_screens(size_t bytes) {
  std::string text;
  text.reserve(bytes + 100);
  for (int n = 0; text.size() < bytes; ++n) {
    if (n % 200 == 0) text += "\x1b[2J";
    if (n % 20 == 0) text += "\x1b[" + std::to_string(10 + n % 14) + ";05f";
    text += "\x1b[01;3" + std::to_string(n % 8) + ";4" + std::to_string(n % 3) + "m";
    text += "word word ";
    if (n % 7 == 0) text += "\x1b[0m\r\n";
  }
  text.resize(bytes);
  return text;
}

// The same text through the receive path in the normal display (every code
// obeyed) and in IBM 3101 mode (a control set of its own).
void receive_text(benchmark::State& state, const std::string& text, bool ibm3101) {
  test::ProgramRig rig;
  rig.start_terminal();
  rig.s.ibm3101.on = ibm3101;
  for (auto _ : state) {
    rig.com1.deliver(text);
    Next next = rig.settle(go(Step::LoopTop), 1 << 30);
    if (next.step != Step::Idle || rig.com1.undelivered() != 0)
      state.SkipWithError("the loop stopped early");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_ReceiveScreenCodes(benchmark::State& state) {
  receive_text(state, coloured_screens(10 << 20), false);
}
BENCHMARK(BM_ReceiveScreenCodes)->Unit(benchmark::kMillisecond);

void BM_ReceiveIbm3101(benchmark::State& state) {
  receive_text(state, received_text(10 << 20), true);
}
BENCHMARK(BM_ReceiveIbm3101)->Unit(benchmark::kMillisecond);
// An escape character and then text that never ends the sequence: each byte
// is collected at the length limit, which must cost no more than text.
void BM_ReceiveUnfinishedEscape(benchmark::State& state) {
  test::ProgramRig rig;
  rig.start_terminal();
  std::string text = received_text(10 << 20);
  for (char& c : text)
    if (std::string_view("fmJ\x0e]|[\b\x7f").find(c) != std::string_view::npos) c = 'x';
  text[0] = '\x1b';
  for (auto _ : state) {
    rig.com1.deliver(text);
    Next next = rig.settle(go(Step::LoopTop), 1 << 30);
    if (next.step != Step::Idle || !rig.s.screen_codes.collecting)
      state.SkipWithError("the sequence ended or the loop stopped early");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReceiveUnfinishedEscape)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qv
