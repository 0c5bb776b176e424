// What the ZMODEM engines cost a byte, with no line in the way: the
// checks, the escaping of a file's data into subpackets, and the receiver's
// whole work (decoding, checks, the data handed on) on a stream made once.
// Random bytes, 1 MB a round; the rate is of the file's bytes.

#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "devices/crc.h"
#include "transfer/zmodem_codec.h"
#include "transfer/zmodem_receiver.h"

namespace qv::zmodem {
namespace {

constexpr size_t kFile = 1 << 20;

std::string random_file() {
  std::mt19937 rng(7);
  std::string s(kFile, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

std::string stream_of(const std::string& file) {
  Escaper e;
  std::string out;
  append_bin_header(out, position_header(ZDATA, 0), true, e);
  for (size_t at = 0; at < file.size(); at += 1024)
    append_subpacket(out, std::string_view(file).substr(at, 1024),
                     at + 1024 >= file.size() ? kCrcE : kCrcG, true, e);
  return out;
}

void BM_Crc32(benchmark::State& state) {
  std::string file = random_file();
  for (auto _ : state) benchmark::DoNotOptimize(crc32(file));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFile));
}
BENCHMARK(BM_Crc32);

void BM_ZmodemEncode(benchmark::State& state) {
  std::string file = random_file();
  std::string out;
  out.reserve(kFile * 2);
  for (auto _ : state) {
    out.clear();
    Escaper e;
    for (size_t at = 0; at < file.size(); at += 1024)
      append_subpacket(out, std::string_view(file).substr(at, 1024), kCrcG, true, e);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFile));
}
BENCHMARK(BM_ZmodemEncode);

// The receiver from ZDATA to its last subpacket, fed 64 KB at a time as the
// line gives it.
void BM_ZmodemReceive(benchmark::State& state) {
  std::string file = random_file();
  std::string stream = stream_of(file);
  std::string offer;
  Escaper e;
  append_bin_header(offer, flags_header(ZFILE, kConvBinary), true, e);
  append_subpacket(offer,
                   std::string("F\0"
                               "1048576",
                               9),
                   kCrcW, true, e);
  for (auto _ : state) {
    Receiver r;
    receiver_begin(r, 0);
    receiver_input(r, offer, 0);
    receiver_accept(r, 0, 0);
    r.events.clear();
    for (size_t at = 0; at < stream.size(); at += 65536) {
      receiver_input(r, std::string_view(stream).substr(at, 65536), 0);
      r.events.clear();
      r.to_send.clear();
    }
    benchmark::DoNotOptimize(r.position);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFile));
}
BENCHMARK(BM_ZmodemReceive);

}  // namespace
}  // namespace qv::zmodem
