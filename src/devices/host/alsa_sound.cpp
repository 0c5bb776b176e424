#include "devices/host/alsa_sound.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>

#include "devices/host/wav_sound.h"

namespace qv {

namespace {

// Short enough that a sound starts promptly after it is asked for.
constexpr unsigned kLatencyUs = 50000;
constexpr int64_t kChunk = kSampleRate / 100;  // 10 ms a write
constexpr int kWaitMs = 100;

// ALSA reports a missing card on standard error, which is the screen.
void quiet(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

std::unique_ptr<AlsaSound> AlsaSound::open(Clock& clock, const char* device) {
  snd_lib_error_set_handler(quiet);
  snd_pcm_t* pcm = nullptr;
  // Not waiting for a device another program holds.
  if (snd_pcm_open(&pcm, device, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return nullptr;
  if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kSampleRate,
                         1, kLatencyUs) < 0) {
    snd_pcm_close(pcm);
    return nullptr;
  }
  return std::unique_ptr<AlsaSound>(new AlsaSound(clock, pcm));
}

AlsaSound::AlsaSound(Clock& clock, snd_pcm_t* pcm)
    : clock_(clock), pcm_(pcm), start_us_(clock.now_us()), thread_([this] { writer(); }) {}

AlsaSound::~AlsaSound() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
  snd_pcm_drop(pcm_);
  snd_pcm_close(pcm_);
}

// Called with the lock held. While nothing sounds the timeline jumps to the
// clock's time, so silence is never queued.
int64_t AlsaSound::lay_from() {
  int64_t now = us_to_samples(clock_.now_us() - start_us_);
  if (!sounds_after(timeline_, timeline_.taken)) forget_before(timeline_, now);
  return std::max(now, timeline_.taken);
}

void AlsaSound::beep() { start_tone(kBeepFrequency, kBeepUs); }

void AlsaSound::start_tone(int frequency, int64_t duration_us) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    lay_square(timeline_, lay_from(), us_to_samples(duration_us), frequency);
  }
  wake_.notify_one();
}

void AlsaSound::play_notes(const std::vector<ToneNote>& notes) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    int64_t from = lay_from();
    for (const ToneNote& n : notes) {
      int64_t start = from + us_to_samples(n.start_us);
      lay_square(timeline_, start, from + us_to_samples(n.start_us + n.length_us) - start,
                 n.frequency);
    }
  }
  wake_.notify_one();
}

// What the device holds already plays out: a chunk, a few milliseconds.
void AlsaSound::stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  silence_from(timeline_, timeline_.taken);
}

// Sleeps until something sounds, then hands it to the device in small
// pieces as the device takes them. When the sounds run out the device plays
// what it holds and then runs dry, which the next write recovers from.
void AlsaSound::writer() {
  for (;;) {
    std::vector<int16_t> chunk;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || sounds_after(timeline_, timeline_.taken); });
      if (stopping_) return;
      chunk = take_samples(timeline_, timeline_.taken + kChunk);
    }
    write_out(chunk);
  }
}

// The device is non-blocking and waited for with a time limit, so a stalled
// device (a sound server that has gone away, say) cannot keep the program
// from ending.
void AlsaSound::write_out(const std::vector<int16_t>& chunk) {
  const int16_t* at = chunk.data();
  auto left = static_cast<snd_pcm_uframes_t>(chunk.size());
  while (left > 0 && !stopping_) {
    snd_pcm_sframes_t n = snd_pcm_writei(pcm_, at, left);
    if (n == -EAGAIN) {
      snd_pcm_wait(pcm_, kWaitMs);
      continue;
    }
    if (n < 0) n = snd_pcm_recover(pcm_, static_cast<int>(n), 1);
    if (n < 0) return;  // the device has gone: this piece is lost
    at += n;
    left -= static_cast<snd_pcm_uframes_t>(n);
  }
}

}  // namespace qv
