#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "devices/clock.h"
#include "devices/host/square_wave.h"
#include "devices/sound_backend.h"

typedef struct _snd_pcm snd_pcm_t;

namespace qv {

// The loudspeaker on the host's audio through ALSA's default device (which
// is PulseAudio or PipeWire where those run). The device is opened once, at
// start; a writer thread of its own feeds it, so neither a sound nor a busy
// or stalled device ever holds the program: the program only lays sounds on
// the timeline under a lock.
class AlsaSound : public SoundBackend {
 public:
  // nullptr when there is no audio device to open.
  static std::unique_ptr<AlsaSound> open(Clock& clock, const char* device = "default");
  ~AlsaSound() override;
  AlsaSound(const AlsaSound&) = delete;
  AlsaSound& operator=(const AlsaSound&) = delete;

  void beep() override;
  void start_tone(int frequency, int64_t duration_us) override;
  void play_notes(const std::vector<ToneNote>& notes) override;
  void stop() override;

 private:
  AlsaSound(Clock& clock, snd_pcm_t* pcm);

  // The sample now sounds are laid from: the clock's time, or later while
  // the device still has samples queued, so nothing is cut short.
  int64_t lay_from();
  void writer();
  void write_out(const std::vector<int16_t>& chunk);

  Clock& clock_;
  snd_pcm_t* pcm_;
  int64_t start_us_;
  std::mutex mutex_;
  std::condition_variable wake_;
  SquareTimeline timeline_;
  std::atomic<bool> stopping_ = false;
  std::thread thread_;
};

}  // namespace qv
