// Music strings come from the remote inside screen codes: any text must be
// read or refused without a crash, and a tune read must be well-formed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "devices/music.h"

namespace {

void check(const qv::Tune& tune, const qv::MusicSettings& settings) {
  int64_t end = 0;
  for (const qv::ToneNote& n : tune.notes) {
    if (n.start_us < end || n.length_us <= 0 || n.frequency <= 0) std::abort();
    end = n.start_us + n.length_us;
  }
  if (end > tune.length_us) std::abort();
  if (settings.octave < 0 || settings.octave > 6 || settings.length < 1 || settings.length > 64 ||
      settings.tempo < 32 || settings.tempo > 255)
    std::abort();
}

}  // namespace

// Strict reading, and the lenient reading of music from a remote, which
// passes over what breaks the rules.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  qv::MusicSettings settings;
  if (auto tune = qv::parse_music(text, settings)) check(*tune, settings);
  qv::MusicSettings lenient;
  check(qv::parse_music_leniently(text, lenient), lenient);
  return 0;
}
