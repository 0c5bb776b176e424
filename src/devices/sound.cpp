#include <algorithm>
#include <cstdio>

#include "devices/devices.h"
#include "devices/sound_backend.h"

namespace qv {

namespace {
constexpr int kSilent = 32767;
}

void beep(Devices& dev) {
  if (dev.sound) dev.sound->beep();
}

// A tone asked for while an earlier one still sounds first waits for it; then
// it starts and returns while it sounds.
void tone(Devices& dev, int frequency, double ticks) {
  if (frequency < 37 || ticks < 0 || ticks > 65535) raise_failure(dev, fail::kIllegalCall);
  while (dev.clock->now_us() < dev.tone.tone_end_us) dev.clock->wait(dev.tone.tone_end_us, false);
  int64_t length = ticks_to_us(ticks);
  dev.tone.tone_end_us = dev.clock->now_us() + length;
  if (frequency != kSilent && dev.sound && length > 0) dev.sound->start_tone(frequency, length);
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
