#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "devices/devices.h"

namespace qv {
namespace {

// Received text as a bulletin board sends it: lines of 0-120 characters
// (the long ones wrap), a tab now and then, carriage returns, the odd
// control character drawn as a glyph.
std::string mixed_text(size_t size) {
  std::mt19937 rng(437);
  std::string text;
  text.reserve(size + 200);
  while (text.size() < size) {
    int len = static_cast<int>(rng() % 121);
    for (int i = 0; i < len; ++i) {
      unsigned r = rng() % 100;
      if (r < 2)
        text += '\t';
      else if (r < 3)
        text += static_cast<char>(1 + rng() % 6);
      else if (r < 8)
        text += static_cast<char>(128 + rng() % 128);
      else
        text += static_cast<char>(32 + rng() % 95);
    }
    text += '\r';
  }
  text.resize(size);
  return text;
}

// Fed in blocks of 255, as the terminal loop takes them from the line.
void BM_ScreenPutMixed(benchmark::State& state) {
  const std::string text = mixed_text(1 << 20);
  const size_t block = static_cast<size_t>(state.range(0));
  Devices dev;
  for (auto _ : state) {
    for (size_t i = 0; i < text.size(); i += block)
      screen_put(dev, std::string_view(text).substr(i, block));
    benchmark::DoNotOptimize(dev.screen.pages[0].row);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ScreenPutMixed)->Arg(1)->Arg(255)->Arg(4096);

// The worst case for scrolling: nothing but line ends.
void BM_ScreenPutLineEnds(benchmark::State& state) {
  const std::string text(1 << 16, '\r');
  Devices dev;
  for (auto _ : state) {
    screen_put(dev, std::string_view(text).substr(0, 255));
    benchmark::DoNotOptimize(dev.screen.pages[0].row);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 255));
}
BENCHMARK(BM_ScreenPutLineEnds);

}  // namespace
}  // namespace qv
