#pragma once

// The received screen codes as a pure function: a completed sequence in, the
// action it asks for out. Nothing here touches the screen, the loudspeaker or
// the line; screen_codes.cpp carries the action out.

#include <array>
#include <cstdint>
#include <string_view>

#include "core/terminal_modes.h"

namespace qv {

// Positions of the final characters "f", "m", "J", 14, "]", "|", "[".
namespace final_position {
inline constexpr int kLocate = 1;
inline constexpr int kAttributes = 2;
inline constexpr int kAttributesClear = 3;
inline constexpr int kMusic = 4;
inline constexpr int kMode = 5;
inline constexpr int kKeyboardLine = 6;
inline constexpr int kOpen = 7;
}  // namespace final_position

struct ScreenCodeAction {
  enum class Kind : uint8_t { None, Locate, Attributes, Music, Mode, KeyboardLine };
  Kind kind = Kind::None;
  // Locate: limited to the screen.
  int row = 1, col = 1;
  // Attributes: the field values in the order received.
  std::array<uint8_t, kMaxSequence / 3> codes{};
  int code_count = 0;
  // Music: a view into the sequence handed in.
  std::string_view music;
  // Mode: limited to what the display has (pages 0-3 in text, 0 in graphics).
  int mode = 0, colour = 0, write_page = 0, show_page = 0;
};

// The two-character field starting at character `first` (from 1) of the
// sequence: blanks skipped, the digits at its start, 0 without digits.
// Characters outside the sequence count as absent.
int screen_code_field(std::string_view sequence, int first);

// What a sequence (the escape character first, the final character last)
// asks for. A sequence longer than kMaxSequence asks for nothing.
ScreenCodeAction decode_screen_code(std::string_view sequence, int position);

}  // namespace qv
