// The receive path as the terminal loop drives it: line_waiting, then
// line_read of the block, from a port that always has more.

#include <benchmark/benchmark.h>

#include <cstring>

#include "devices/devices.h"

namespace qv {
namespace {

class FloodLine : public LineBackend {
 public:
  void open(const LineParams&) override { open_ = true; }
  void close() override { open_ = false; }
  bool is_open() const override { return open_; }
  size_t read(uint8_t* out, size_t max) override {
    std::memset(out, 'x', max);
    ++reads;
    return max;
  }
  void write(std::string_view) override {}
  void set_line_control(uint8_t) override {}
  bool transmitter_empty() override { return true; }
  int64_t reads = 0;

 private:
  bool open_ = false;
};

void BM_ReceiveBlocks(benchmark::State& state) {
  FloodLine line;
  Devices dev;
  dev.find_port = [&](std::string_view) -> LineBackend* { return &line; };
  line_open(dev, "COM1:115200,N,8,1");
  int64_t bytes = 0;
  for (auto _ : state) {
    int n = line_waiting(dev);
    std::string block = line_read(dev, n);
    benchmark::DoNotOptimize(block.data());
    bytes += static_cast<int64_t>(block.size());
  }
  state.SetBytesProcessed(bytes);
  state.counters["backend_reads_per_block"] =
      benchmark::Counter(static_cast<double>(line.reads) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ReceiveBlocks);

}  // namespace
}  // namespace qv
