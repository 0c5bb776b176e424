#include "devices/host/square_wave.h"

#include <algorithm>

namespace qv {

int64_t us_to_samples(int64_t us) { return (us * kSampleRate + 500000) / 1000000; }

// The notes at the back that reach past `start` give way: each keeps what
// lies before the new sound and after it.
void lay_square(SquareTimeline& t, int64_t start, int64_t length, int frequency) {
  const int64_t end = start + length;
  start = std::max(start, t.taken);
  if (length <= 0 || frequency <= 0 || end <= start) return;
  std::vector<SquareNote> after;
  while (!t.notes.empty() && t.notes.back().end > start) {
    SquareNote old = t.notes.back();
    t.notes.pop_back();
    if (old.end > end)
      after.push_back({old.origin, std::max(old.start, end), old.end, old.frequency});
    if (old.start < start) {
      t.notes.push_back({old.origin, old.start, start, old.frequency});
      break;
    }
  }
  t.notes.push_back({start, start, end, frequency});
  t.notes.insert(t.notes.end(), after.rbegin(), after.rend());
  t.sound_end = std::max(t.sound_end, end);
}

// Each half period is counted in whole samples from the note's origin, so a
// note's pitch is exact on average and every note starts on a rising edge.
std::vector<int16_t> render_samples(const SquareTimeline& t, int64_t from, int64_t until) {
  if (until <= from) return {};
  std::vector<int16_t> out(static_cast<size_t>(until - from), 0);
  auto first = std::upper_bound(t.notes.begin(), t.notes.end(), from,
                                [](int64_t at, const SquareNote& n) { return at < n.end; });
  for (auto n = first; n != t.notes.end() && n->start < until; ++n) {
    const int64_t twice = 2 * static_cast<int64_t>(n->frequency);
    for (int64_t i = std::max(n->start, from); i < std::min(n->end, until); ++i) {
      int64_t half = twice * (i - n->origin) / kSampleRate;
      out[static_cast<size_t>(i - from)] = half % 2 == 0 ? kSquareAmplitude : -kSquareAmplitude;
    }
  }
  return out;
}

void silence_from(SquareTimeline& t, int64_t sample) {
  sample = std::max(sample, t.taken);
  while (!t.notes.empty() && t.notes.back().end > sample) {
    SquareNote& last = t.notes.back();
    if (last.start >= sample) {
      t.notes.pop_back();
      continue;
    }
    last.end = sample;
    break;
  }
  t.sound_end = std::min(t.sound_end, sample);
}

void forget_before(SquareTimeline& t, int64_t sample) {
  if (sample <= t.taken) return;
  auto done = std::find_if(t.notes.begin(), t.notes.end(),
                           [&](const SquareNote& n) { return n.end > sample; });
  t.notes.erase(t.notes.begin(), done);
  t.taken = sample;
}

std::vector<int16_t> take_samples(SquareTimeline& t, int64_t until) {
  std::vector<int16_t> out = render_samples(t, t.taken, until);
  forget_before(t, until);
  return out;
}

}  // namespace qv
