// ANSI mode: the engine alone (bytes in, actions out), and the whole
// receive path of the terminal loop with the actions carried out on the
// screen, for plain text and for a remote's coloured, cursor-addressed
// screens of the kind full-screen Unix programs and boards send.

#include <benchmark/benchmark.h>

#include <string>

#include "support/program_rig.h"
#include "terminal/ansi_engine.h"
#include "terminal/ansi_mode.h"

namespace qv {
namespace {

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

std::string plain_lines(size_t bytes) {
  std::string text;
  text.reserve(bytes + 100);
  for (int line = 0; text.size() < bytes; ++line) {
    for (int c = 0; c < 70; ++c) text += static_cast<char>(' ' + (line * 7 + c) % 95);
    text += "\r\n";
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

void BM_AnsiEngineText(benchmark::State& state) { engine(state, plain_lines(10 << 20)); }
BENCHMARK(BM_AnsiEngineText)->Unit(benchmark::kMillisecond);

void receive(benchmark::State& state, const std::string& text) {
  test::ProgramRig rig;
  rig.start_terminal();
  ansi_enter(rig.s);
  for (auto _ : state) {
    rig.com1.deliver(text);
    Next next = rig.settle(go(Step::LoopTop), 1 << 30);
    if (next.step != Step::Idle || rig.com1.undelivered() != 0)
      state.SkipWithError("the loop stopped early");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_ReceiveAnsiScreens(benchmark::State& state) { receive(state, ansi_screens(10 << 20)); }
BENCHMARK(BM_ReceiveAnsiScreens)->Unit(benchmark::kMillisecond);

void BM_ReceiveAnsiText(benchmark::State& state) { receive(state, plain_lines(10 << 20)); }
BENCHMARK(BM_ReceiveAnsiText)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qv
