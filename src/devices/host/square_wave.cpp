#include "devices/host/square_wave.h"

#include <algorithm>

namespace qv {

int64_t us_to_samples(int64_t us) { return (us * kSampleRate + 500000) / 1000000; }

// Each half period is counted in whole samples from the note's start, so a
// note's pitch is exact on average and every note starts on a rising edge.
void lay_square(SquareTimeline& t, int64_t start, int64_t length, int frequency) {
  if (length <= 0 || frequency <= 0) return;
  const int64_t end = start + length;
  const int64_t from = std::max(start, t.taken);
  if (end <= from) return;
  const size_t need = static_cast<size_t>(end - t.taken);
  if (t.pending.size() < need) t.pending.resize(need, 0);
  for (int64_t i = from; i < end; ++i) {
    // Which half period sample i falls in: floor(2 f (i - start) / rate).
    int64_t half = (2 * static_cast<int64_t>(frequency) * (i - start)) / kSampleRate;
    t.pending[static_cast<size_t>(i - t.taken)] =
        half % 2 == 0 ? kSquareAmplitude : -kSquareAmplitude;
  }
  t.sound_end = std::max(t.sound_end, end);
}

std::vector<int16_t> take_samples(SquareTimeline& t, int64_t until) {
  if (until <= t.taken) return {};
  const size_t count = static_cast<size_t>(until - t.taken);
  std::vector<int16_t> out(count, 0);
  const size_t have = std::min(count, t.pending.size());
  std::copy_n(t.pending.begin(), have, out.begin());
  t.pending.erase(t.pending.begin(), t.pending.begin() + static_cast<std::ptrdiff_t>(have));
  t.taken = until;
  return out;
}

}  // namespace qv
