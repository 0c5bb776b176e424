#pragma once

// ANSI mode as a pure engine: received bytes in, with the time and the
// program's normal colours; screen actions, answers for the host and text
// for the printer out. The engine keeps the remote's cursor, pen, tab stops
// and modes in its AnsiState and owns no device; ansi_mode.cpp carries the
// actions out through the screen services, rows 1-24 only.
//
// Finished sequences are looked up in one table by final byte, private
// marker and intermediate. What it carries out: the terminfo entry `ansi`
// whole, what ANSI.SYS and bulletin boards add to it (ESC[s and ESC[u,
// ESC[?7 and ESC[=7 wrap, ESC[2J homing the cursor, SGR 10 and 11, FF
// clearing the screen, tunes after ESC[M), and the VT100 controls hosts send
// whatever the terminal type says (ESC D, E, M, 7, 8, c, the scrolling
// region, the line-drawing set). Writing column 80 leaves the cursor there
// and the next character wraps (as VT100 and tmux do).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/ansi_state.h"

namespace qv {

struct AnsiAction {
  enum class Op : uint8_t {
    Text,    // text[offset, +length] drawn from (row, col)
    Erase,   // row, columns col..last blanked
    Scroll,  // rows row..last up by count, down by -count
    Shift,   // count blanks inserted at (row, col), -count cells deleted
    Bell,
    Music,       // text[offset, +length] played
    PrinterOn,   // the printer controller began: what follows goes to the printer
    PrinterOff,  // and ended
  };
  Op op = Op::Text;
  uint8_t row = 1, col = 1, last = 1;
  int16_t count = 0;
  // PC colours of what is drawn or blanked: foreground 0-15, background
  // 0-15 (the screen shows 0-7), blink 0 or 1.
  uint8_t fg = 7, bg = 0, blink = 0;
  uint32_t offset = 0, length = 0;
};

struct AnsiOutput {
  std::vector<AnsiAction> actions;
  std::string text;     // the characters of the Text and Music actions
  std::string reply;    // answers for the host (cursor position, attributes)
  std::string printed;  // what was drawn, as text for the printout (when asked for)
  std::string printer;  // the printer controller's bytes, as received
  void clear();
};

struct AnsiContext {
  uint8_t normal_fg = 7, normal_bg = 0;  // what SGR 0, 39 and 49 give
  int64_t now_us = 0;
  bool printout = false;  // fill AnsiOutput::printed
};

// How long an ESC[M waits for the rest of a tune before it is taken for the
// line deletion (half a second; a tune at 300 bits per second is in time).
inline constexpr int64_t kAnsiTuneWaitUs = 500000;

// The power-on state of the remote's screen: pen, tabs, modes, region.
void ansi_reset(AnsiState& a);

// The cursor as the screen has it at the start of a block. Where something
// else has moved it since the engine's last block (a message, local echo),
// the engine takes it from there; row 25 counts as row 24.
void ansi_take_cursor(AnsiScreen& sc, int row, int col);

void ansi_feed(AnsiState& a, std::string_view bytes, const AnsiContext& ctx, AnsiOutput& out);

// An ESC[M whose tune did not come in time is the line deletion after all:
// carried out, and the characters held after it drawn.
bool ansi_tune_overdue(const AnsiState& a, int64_t now_us);
void ansi_settle_tune(AnsiState& a, const AnsiContext& ctx, AnsiOutput& out);

}  // namespace qv
