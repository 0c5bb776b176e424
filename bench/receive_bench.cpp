// The receive path of the terminal loop: 10 MB of text from the simulated
// line through stripping, the screen and flow control, capture off. The loop
// takes blocks of up to 255 and only the screen goes character by character.
// ANSI mode besides: its engine alone (bytes in, actions out), and the whole
// path with the actions carried out, for text and for a remote's coloured,
// cursor-addressed screens of the kind full-screen Unix programs and boards
// send.

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "support/program_rig.h"
#include "terminal/ansi_engine.h"
#include "terminal/ansi_mode.h"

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

enum class Mode { Pc, Ibm3101, Ansi };

// The same text through the receive path in the normal display (every code
// obeyed), in IBM 3101 mode (a control set of its own) and in ANSI mode.
void receive_text(benchmark::State& state, const std::string& text, Mode mode) {
  test::ProgramRig rig;
  rig.start_terminal();
  rig.s.ibm3101.on = mode == Mode::Ibm3101;
  if (mode == Mode::Ansi) ansi_enter(rig.s);
  for (auto _ : state) {
    rig.com1.deliver(text);
    Next next = rig.settle(go(Step::LoopTop), 1 << 30);
    if (next.step != Step::Idle || rig.com1.undelivered() != 0)
      state.SkipWithError("the loop stopped early");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_ReceiveScreenCodes(benchmark::State& state) {
  receive_text(state, coloured_screens(10 << 20), Mode::Pc);
}
BENCHMARK(BM_ReceiveScreenCodes)->Unit(benchmark::kMillisecond);

void BM_ReceiveIbm3101(benchmark::State& state) {
  receive_text(state, received_text(10 << 20), Mode::Ibm3101);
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

// ---- ANSI mode ------------------------------------------------------------------

// Rows addressed one by one, a colour every word, the rest of each row
// erased, a clear now and then.
std::string ansi_screens(size_t bytes) {
  std::string text;
  text.reserve(bytes + 200);
  for (int n = 0; text.size() < bytes; ++n) {
    if (n % 240 == 0) text += "\x1b[H\x1b[2J";
    text += "\x1b[" + std::to_string(1 + n % 24) + ";1H";
    for (int w = 0; w < 8; ++w)
      text += "\x1b[1;3" + std::to_string((n + w) % 8) + ";4" + std::to_string(w % 2) + "mword" +
              std::to_string(w) + "\x1b[0m ";
    text += "\x1b[K";
  }
  text.resize(bytes);
  return text;
}

void engine(benchmark::State& state, const std::string& text) {
  AnsiState a;
  ansi_reset(a);
  AnsiContext ctx;
  AnsiOutput out;
  constexpr size_t kBlock = 255;  // what the terminal loop hands on at once
  for (auto _ : state) {
    for (size_t i = 0; i < text.size(); i += kBlock) {
      out.clear();
      ansi_feed(a, std::string_view(text).substr(i, kBlock), ctx, out);
      benchmark::DoNotOptimize(out.actions.data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_AnsiEngineScreens(benchmark::State& state) { engine(state, ansi_screens(10 << 20)); }
BENCHMARK(BM_AnsiEngineScreens)->Unit(benchmark::kMillisecond);

void BM_AnsiEngineText(benchmark::State& state) { engine(state, received_text(10 << 20)); }
BENCHMARK(BM_AnsiEngineText)->Unit(benchmark::kMillisecond);

void BM_ReceiveAnsiScreens(benchmark::State& state) {
  receive_text(state, ansi_screens(10 << 20), Mode::Ansi);
}
BENCHMARK(BM_ReceiveAnsiScreens)->Unit(benchmark::kMillisecond);

void BM_ReceiveAnsiText(benchmark::State& state) {
  receive_text(state, received_text(10 << 20), Mode::Ansi);
}
BENCHMARK(BM_ReceiveAnsiText)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qv
