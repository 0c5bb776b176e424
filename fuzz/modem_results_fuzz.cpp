// The watch for the modem's result lines reads every byte a remote sends.
// Whatever the bytes and wherever the reads cut them, it finds the same
// results as in one read, each where its text lies in the stream, framed and
// no longer than the longest result, and it keeps no more than a result
// still to come could need.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "session/modem_results.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

struct Found {
  int64_t begin;
  std::string text;
  bool operator==(const Found&) const = default;
};

std::vector<Found> feed(std::string_view stream, const std::vector<size_t>& cuts) {
  qv::ResultWatch watch;
  std::vector<Found> found;
  size_t from = 0;
  for (size_t i = 0; i <= cuts.size(); ++i) {
    size_t to = i < cuts.size() ? cuts[i] : stream.size();
    for (const qv::ModemResult& r : qv::find_modem_results(watch, stream.substr(from, to - from))) {
      int64_t begin = static_cast<int64_t>(from) + r.begin;
      check(begin >= 0 && r.end <= to - from && r.text.size() <= qv::kLongestResult);
      check(stream.substr(static_cast<size_t>(begin), r.text.size()) == r.text);
      check(r.text.starts_with("\r\n") && r.text.ends_with("\r\n"));
      check(r.no_carrier == (r.text == "\r\nNO CARRIER\r\n"));
      found.push_back({begin, r.text});
    }
    check(watch.tail.size() < qv::kLongestResult);
    from = to;
  }
  return found;
}

}  // namespace

// The first byte picks the cuts; the rest is the stream, with the words of
// results made likely by a dictionary-free mapping of a few byte values.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::string stream;
  static const std::string_view kPieces[] = {"\r\n", "NO CARRIER", "OK", "CONNECT ", "2400"};
  for (size_t i = 1; i < size; ++i) {
    uint8_t c = data[i];
    if (c >= 0xF0 && c < 0xF0 + 5)
      stream += kPieces[c - 0xF0];
    else
      stream += static_cast<char>(c);
  }
  std::vector<size_t> cuts;
  for (size_t at = data[0] % 7 + 1; at < stream.size(); at += (at * 31 + data[0]) % 13 + 1)
    cuts.push_back(at);
  check(feed(stream, cuts) == feed(stream, {}));
  return 0;
}
