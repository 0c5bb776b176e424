#pragma once

// Select Graphic Rendition: what SGR does to the remote's pen, and the PC
// colours a pen gives. Pure.

#include <cstdint>

#include "core/ansi_state.h"

namespace qv {

// SGR 0, 1, 4, 5, 7, 8, 10, 11, 22-28, 30-39, 40-49, 90-97, 100-107, and the
// 256-colour and RGB forms of 38 and 48 (after ';' or ':'), taken as the
// nearest of the 16 ANSI colours. Codes it does not know change nothing.
void ansi_sgr(AnsiPen& pen, const AnsiSequence& s);

// PC colours: foreground 0-15, background 0-15 (the screen shows 0-7),
// blink 0 or 1. Default colours are the program's normal ones; bold is the
// bright foreground, reverse swaps, conceal writes in the background.
struct AnsiColours {
  uint8_t fg, bg, blink;
  bool operator==(const AnsiColours&) const = default;
};
AnsiColours ansi_colours(const AnsiPen& pen, uint8_t normal_fg, uint8_t normal_bg);

}  // namespace qv
