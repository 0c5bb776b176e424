#include "devices/host/wav_sound.h"

#include <unistd.h>

#include <algorithm>
#include <limits>

namespace qv {

namespace {

void put_le(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

constexpr int kBytesPerSample = 2;
constexpr int64_t kHeaderBytes = 44;
constexpr int64_t kLongestQuiet = kSampleRate;
// The header's size fields are 32 bits; a longer file stops growing.
constexpr int64_t kMostData = std::numeric_limits<uint32_t>::max() - 64;

}  // namespace

std::string wav_header(int64_t data_bytes) {
  std::string h = "RIFF";
  put_le(h, static_cast<uint64_t>(36 + data_bytes), 4);
  h += "WAVEfmt ";
  put_le(h, 16, 4);  // the format chunk's size
  put_le(h, 1, 2);   // PCM
  put_le(h, 1, 2);   // mono
  put_le(h, kSampleRate, 4);
  put_le(h, kSampleRate * kBytesPerSample, 4);
  put_le(h, kBytesPerSample, 2);
  put_le(h, 8 * kBytesPerSample, 2);
  h += "data";
  put_le(h, static_cast<uint64_t>(data_bytes), 4);
  return h;
}

WavSound::WavSound(Clock& clock, const std::string& path) : clock_(clock) {
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) return;
  std::string h = wav_header(0);
  std::fwrite(h.data(), 1, h.size(), file_);
  std::fflush(file_);
}

WavSound::~WavSound() {
  if (file_) std::fclose(file_);
}

// Quiet between sounds longer than a second is cut to a second: the file of
// a long session holds its sounds, not hours of silence.
int64_t WavSound::sample_now() {
  int64_t now = clock_.now_us();
  if (start_us_ < 0) start_us_ = now;
  int64_t sample = us_to_samples(now - start_us_) - skipped_;
  const int64_t quiet = sample - std::max(timeline_.taken, timeline_.sound_end);
  if (quiet > kLongestQuiet) {
    skipped_ += quiet - kLongestQuiet;
    sample -= quiet - kLongestQuiet;
  }
  return sample;
}

// Everything from the first sample this call laid to the end of the last
// sound is written as it now stands; a later sound (a beep over a background
// tune) writes its stretch again. So the file always holds every sound laid.
void WavSound::sync(int64_t from) {
  if (!file_) return;
  for (int64_t at = from; at < timeline_.sound_end; at += kSampleRate)
    write_at(at, render_samples(timeline_, at, std::min(at + kSampleRate, timeline_.sound_end)));
  std::string h = wav_header(file_samples_ * kBytesPerSample);
  std::fseek(file_, 0, SEEK_SET);
  std::fwrite(h.data(), 1, h.size(), file_);
  std::fflush(file_);
}

// Past the end of the file the gap reads as zeros: silence.
void WavSound::write_at(int64_t sample, const std::vector<int16_t>& samples) {
  if (samples.empty()) return;
  const int64_t end = sample + static_cast<int64_t>(samples.size());
  if (end * kBytesPerSample > kMostData) return;
  std::string le;
  le.reserve(samples.size() * kBytesPerSample);
  for (int16_t v : samples) put_le(le, static_cast<uint16_t>(v), kBytesPerSample);
  std::fseek(file_, static_cast<long>(kHeaderBytes + sample * kBytesPerSample), SEEK_SET);
  std::fwrite(le.data(), 1, le.size(), file_);
  file_samples_ = std::max(file_samples_, end);
}

void WavSound::beep() { start_tone(kBeepFrequency, kBeepUs); }

// Sounds start now or later: what lies before now is final.
void WavSound::start_tone(int frequency, int64_t duration_us) {
  int64_t now = sample_now();
  forget_before(timeline_, now);
  lay_square(timeline_, now, us_to_samples(duration_us), frequency);
  sync(now);
}

void WavSound::play_notes(const std::vector<ToneNote>& notes) {
  int64_t now = sample_now();
  forget_before(timeline_, now);
  for (const ToneNote& n : notes) {
    int64_t start = now + us_to_samples(n.start_us);
    int64_t end = now + us_to_samples(n.start_us + n.length_us);
    lay_square(timeline_, start, end - start, n.frequency);
  }
  if (!notes.empty()) sync(now + us_to_samples(notes.front().start_us));
}

// The file holds a tune whole as soon as it is laid: cut short, the file
// ends where it was stopped.
void WavSound::stop() {
  int64_t now = sample_now();
  silence_from(timeline_, now);
  if (!file_ || file_samples_ <= now) return;
  file_samples_ = now;
  std::fflush(file_);
  if (ftruncate(fileno(file_), static_cast<off_t>(kHeaderBytes + now * kBytesPerSample)) != 0)
    return;
  sync(now);
}

}  // namespace qv
