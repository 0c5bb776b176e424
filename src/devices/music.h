#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "devices/sound_backend.h"
#include "devices/sound_state.h"

namespace qv {

// A music string turned into sound: the notes that sound, each timed from
// the start of the tune, and the length of the whole tune (rests and the
// silent end of each note included).
struct Tune {
  std::vector<ToneNote> notes;
  int64_t length_us = 0;
};

// Reads a string of the music macro language: notes A-G with #, + or - and
// an optional length and dots, N0-N84 (0 a rest), O0-O6, < and >, L1-L64,
// T32-T255, P1-P64 with dots, MN, ML, MS, MF, MB; blanks and ";" are skipped
// and letters may be in either case. Octave 3 begins with middle C.
// nullopt when the string breaks a rule; settings then stay as they were,
// otherwise they are left as the string set them.
std::optional<Tune> parse_music(std::string_view text, MusicSettings& settings);

// The same, but a command that breaks a rule is passed over and the rest is
// read: music from a remote plays what it can.
Tune parse_music_leniently(std::string_view text, MusicSettings& settings);

}  // namespace qv
