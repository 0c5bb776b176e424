// Music strings come from the remote inside screen codes: any text must be
// read or refused without a crash, and a tune read must be well-formed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "devices/music.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qv::MusicSettings settings;
  auto tune =
      qv::parse_music(std::string_view(reinterpret_cast<const char*>(data), size), settings);
  if (!tune) return 0;
  int64_t end = 0;
  for (const qv::ToneNote& n : tune->notes) {
    if (n.start_us < end || n.length_us <= 0 || n.frequency <= 0) std::abort();
    end = n.start_us + n.length_us;
  }
  if (end > tune->length_us) std::abort();
  if (settings.octave < 0 || settings.octave > 6 || settings.length < 1 || settings.length > 64 ||
      settings.tempo < 32 || settings.tempo > 255)
    std::abort();
  return 0;
}
