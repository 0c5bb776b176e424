#include "terminal/screen_code_decoder.h"

#include <algorithm>

#include "devices/ascii.h"
#include "devices/screen_model.h"

namespace qv {

namespace {

constexpr int kLastGraphicsMode = 2;

using Kind = ScreenCodeAction::Kind;

// ESC [ r r ; c c f: the two fields before the final character.
ScreenCodeAction locate(std::string_view seq) {
  const int length = static_cast<int>(seq.size());
  ScreenCodeAction a;
  a.kind = Kind::Locate;
  a.row = std::clamp(screen_code_field(seq, length - 5), 1, kScreenRows);
  a.col = std::clamp(screen_code_field(seq, length - 2), 1, kScreenCols);
  return a;
}

// ESC [ a a ; b b ... m: field j sits at characters 3j and 3j + 1.
ScreenCodeAction attributes(std::string_view seq) {
  ScreenCodeAction a;
  a.kind = Kind::Attributes;
  a.code_count = std::min(static_cast<int>(seq.size()) / 3, static_cast<int>(a.codes.size()));
  for (int j = 1; j <= a.code_count; ++j)
    a.codes[static_cast<size_t>(j - 1)] = static_cast<uint8_t>(screen_code_field(seq, 3 * j));
  return a;
}

// Everything after the first two characters, up to the final character.
ScreenCodeAction music(std::string_view seq) {
  ScreenCodeAction a;
  a.kind = Kind::Music;
  if (seq.size() > 3) a.music = seq.substr(2, seq.size() - 3);
  return a;
}

// ESC [ a a ; b b ; c c ; d d ]: the four fields before the final character.
ScreenCodeAction mode(std::string_view seq) {
  const int length = static_cast<int>(seq.size());
  ScreenCodeAction a;
  a.kind = Kind::Mode;
  a.mode = std::min(screen_code_field(seq, length - 11), kLastGraphicsMode);
  a.colour = screen_code_field(seq, length - 8);
  const int last_page = a.mode == 0 ? kTextPages - 1 : 0;
  a.write_page = std::min(screen_code_field(seq, length - 5), last_page);
  a.show_page = std::min(screen_code_field(seq, length - 2), last_page);
  return a;
}

}  // namespace

int screen_code_field(std::string_view sequence, int first) {
  int value = 0;
  bool digits = false;
  for (int at = first; at < first + 2; ++at) {
    if (at < 1 || at > static_cast<int>(sequence.size())) continue;
    char c = sequence[static_cast<size_t>(at - 1)];
    if (c == ' ' && !digits) continue;
    if (!is_ascii_digit(c)) break;
    value = value * 10 + (c - '0');
    digits = true;
  }
  return value;
}

ScreenCodeAction decode_screen_code(std::string_view sequence, int position) {
  if (sequence.size() > kMaxSequence || position == final_position::kOpen) return {};
  if (sequence.size() <= 2) return {};
  switch (position) {
    case final_position::kLocate: return locate(sequence);
    case final_position::kAttributes:
    case final_position::kAttributesClear: return attributes(sequence);
    case final_position::kMusic: return music(sequence);
    case final_position::kMode: return mode(sequence);
    case final_position::kKeyboardLine: {
      ScreenCodeAction a;
      a.kind = Kind::KeyboardLine;
      return a;
    }
    default: return {};
  }
}

}  // namespace qv
