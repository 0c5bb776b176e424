#include <algorithm>
#include <cmath>
#include <cstdio>

#include "devices/devices.h"
#include "devices/keyboard_backend.h"
#include "devices/music.h"
#include "devices/sound_backend.h"

namespace qv {

namespace {

constexpr int kLowestTone = 37;
constexpr double kLongestTone = 65535;  // ticks
constexpr size_t kLongestText = 32767;

// Holds the caller until the tone or tune now sounding has ended. A hang-up
// ends the hold as it ends a wait for a key: a pause of an hour between the
// lines of a paced transmission must not keep the program from its exit.
void wait_for_silence(Devices& dev) {
  for (;;) {
    int64_t now = dev.clock->now_us();
    if (now >= dev.tone.tone_end_us) return;
    if (!dev.tone.leaving && devices_hung_up(dev) != 0) {
      dev.tone.tone_end_us = now;
      throw TerminalGone{};
    }
    dev.clock->wait(dev.tone.tone_end_us, false);
  }
}

// A tune follows whatever sounds before it; the caller then waits for it or
// goes on (the background).
void lay_tune(Devices& dev, Tune& tune) {
  int64_t now = dev.clock->now_us();
  int64_t delay = std::max<int64_t>(0, dev.tone.tone_end_us - now);
  for (ToneNote& note : tune.notes) note.start_us += delay;
  if (dev.sound && !tune.notes.empty()) dev.sound->play_notes(tune.notes);
  dev.tone.tone_end_us = now + delay + tune.length_us;
}

// In the foreground the caller is held until the tune has ended; in the
// background it returns at once and the next tone or tune waits for this one.
void sound_tune(Devices& dev, Tune& tune) {
  if (tune.length_us == 0) return;
  lay_tune(dev, tune);
  if (!dev.tone.music.background) wait_for_silence(dev);
}

// The hold ends at a key as well: what sounds stops there, and the key is
// the caller's.
std::string silence_or_key(Devices& dev) {
  for (;;) {
    if (devices_hung_up(dev) != 0) {
      dev.tone.tone_end_us = dev.clock->now_us();
      throw TerminalGone{};
    }
    std::string key = dev.keyboard ? dev.keyboard->take_key() : std::string();
    int64_t now = dev.clock->now_us();
    if (!key.empty()) {
      if (dev.sound && now < dev.tone.tone_end_us) dev.sound->stop();
      dev.tone.tone_end_us = std::min(dev.tone.tone_end_us, now);
      return key;
    }
    if (now >= dev.tone.tone_end_us) return {};
    dev.clock->wait(dev.tone.tone_end_us, true);
  }
}

}  // namespace

void beep(Devices& dev) {
  if (dev.sound) dev.sound->beep();
}

// A tone asked for while an earlier one still sounds first waits for it; then
// it starts and returns while it sounds.
void tone(Devices& dev, int frequency, double ticks) {
  if (frequency < kLowestTone || frequency > kSilent || !(ticks >= 0 && ticks <= kLongestTone))
    raise_failure(dev, fail::kIllegalCall);
  wait_for_silence(dev);
  int64_t length = ticks_to_us(ticks);
  dev.tone.tone_end_us = dev.clock->now_us() + length;
  if (frequency != kSilent && dev.sound && length > 0) dev.sound->start_tone(frequency, length);
}

void pause(Devices& dev, double ticks, double tail) {
  tone(dev, kSilent, ticks);
  tone(dev, kSilent, tail);
}

void play(Devices& dev, std::string_view music) {
  if (music.size() > kLongestText) raise_failure(dev, fail::kIllegalCall);
  std::optional<Tune> tune = parse_music(music, dev.tone.music);
  if (!tune) raise_failure(dev, fail::kIllegalCall);
  sound_tune(dev, *tune);
}

std::string play_what_it_can(Devices& dev, std::string_view music) {
  Tune tune = parse_music_leniently(music.substr(0, kLongestText), dev.tone.music);
  if (tune.length_us == 0) return {};
  lay_tune(dev, tune);
  if (dev.tone.music.background) return {};
  return silence_or_key(dev);
}

std::string clock_time(Devices& dev) {
  std::tm t = dev.clock->local_now();
  char text[48];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
  return text;
}

std::string clock_date(Devices& dev) {
  std::tm t = dev.clock->local_now();
  char text[48];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900);
  return text;
}

}  // namespace qv
