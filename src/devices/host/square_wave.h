#pragma once

// What the PC's loudspeaker makes of tones: square waves, one at a time (a
// sound laid over another replaces it for as long as it lasts). The sounds
// are kept as notes on a timeline counted in samples, and turned into
// samples only when an output (a WAV file, the audio device) asks for them,
// so music queued far ahead costs a few bytes a note. Pure: no clock, no
// device.

#include <cstdint>
#include <vector>

namespace qv {

inline constexpr int kSampleRate = 44100;
// Loud enough to hear, far enough from full scale that a square wave does
// not startle.
inline constexpr int16_t kSquareAmplitude = 6000;

struct SquareNote {
  int64_t origin;  // where its first period starts; a note cut short keeps it
  int64_t start, end;
  int frequency;
};

struct SquareTimeline {
  // Samples before it are gone: nothing can be laid there any more.
  int64_t taken = 0;
  // In time order and not overlapping.
  std::vector<SquareNote> notes;
  // The end of the last sound laid.
  int64_t sound_end = 0;
};

int64_t us_to_samples(int64_t us);

// Lays a square wave of the frequency from `start` for `length` samples over
// whatever was there. The part before `taken` is lost.
void lay_square(SquareTimeline& t, int64_t start, int64_t length, int frequency);

// The samples from `from` up to `until`, silence where nothing sounds.
std::vector<int16_t> render_samples(const SquareTimeline& t, int64_t from, int64_t until);

// Silence from `sample` on: what was laid for later is dropped, a note that
// sounds across it cut there.
void silence_from(SquareTimeline& t, int64_t sample);

// Forgets everything before `sample`.
void forget_before(SquareTimeline& t, int64_t sample);

// Hands out the samples from `taken` up to `until` and forgets them.
std::vector<int16_t> take_samples(SquareTimeline& t, int64_t until);

// Whether anything still sounds at or after `at`.
inline bool sounds_after(const SquareTimeline& t, int64_t at) { return t.sound_end > at; }

}  // namespace qv
