#pragma once

// What the PC's loudspeaker makes of tones: square waves, one at a time (a
// sound laid over another replaces it for as long as it lasts). The
// sounds are laid on a timeline of samples that an output (a WAV file, the
// audio device) takes from the front as time passes. Pure: no clock, no
// device.

#include <cstdint>
#include <vector>

namespace qv {

inline constexpr int kSampleRate = 44100;
// Loud enough to hear, far enough from full scale that a square wave does
// not startle.
inline constexpr int16_t kSquareAmplitude = 6000;

struct SquareTimeline {
  // Sample index of pending.front(); what lies before has been taken.
  int64_t taken = 0;
  std::vector<int16_t> pending;
  // The end of the last sound laid: samples past it are silence.
  int64_t sound_end = 0;
};

int64_t us_to_samples(int64_t us);

// Lays a square wave of the frequency from `start` for `length` samples over
// whatever was there. The part before what has been taken is lost.
void lay_square(SquareTimeline& t, int64_t start, int64_t length, int frequency);

// Hands out the samples from `taken` up to `until` (silence where nothing
// sounds) and forgets them.
std::vector<int16_t> take_samples(SquareTimeline& t, int64_t until);

// Whether anything still sounds at or after `at`.
inline bool sounds_after(const SquareTimeline& t, int64_t at) { return t.sound_end > at; }

}  // namespace qv
