#pragma once

// What the fuzz targets of the transfers share: an invariant check that
// names its line, and the fuzzer's input read as a script of choices.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace qv::fuzz {

// A broken invariant names its line before the fuzzer reports the crash.
inline void check(bool ok, int line = __builtin_LINE()) {
  if (ok) return;
  std::fprintf(stderr, "invariant broken at line %d\n", line);
  std::abort();
}

// The input, a byte or a word at a time; zeros once it is used up.
struct Script {
  const uint8_t* p;
  const uint8_t* end;
  bool more() const { return p < end; }
  uint8_t byte() { return p < end ? *p++ : 0; }
  uint32_t word() {
    uint32_t w = 0;
    for (int i = 0; i < 4; ++i) w |= static_cast<uint32_t>(byte()) << (8 * i);
    return w;
  }
};

}  // namespace qv::fuzz
