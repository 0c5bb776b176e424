#pragma once

// The state of ANSI mode as plain data: the parser between received blocks,
// the remote's cursor and colours, and what waits to be decided (the
// sequence that may start a tune). terminal/ansi_parser and
// terminal/ansi_engine are the code that works on it.

#include <array>
#include <bitset>
#include <cstdint>
#include <string>

#include "devices/utf8.h"

namespace qv {

inline constexpr int kAnsiRows = 24;  // the remote's rows; row 25 is ours
inline constexpr int kAnsiCols = 80;
inline constexpr int kAnsiMaxParams = 16;
inline constexpr int kAnsiMaxIntermediates = 2;
inline constexpr uint16_t kAnsiMaxParam = 65535;
// A tune after ESC[M, up to its character 14, is held at most this long
// (the whole sequence, the three characters of ESC[M included).
inline constexpr size_t kAnsiTuneLimit = 255;

enum class AnsiParse : uint8_t {
  Ground,
  Escape,
  EscapeIntermediate,
  CsiEntry,
  CsiParam,
  CsiIntermediate,
  CsiIgnore,  // a malformed control sequence, consumed up to its final byte
  String,     // OSC, DCS, SOS, PM, APC: skipped up to the string terminator
  StringEscape,
};

// A finished escape or control sequence, as the parser hands it on.
struct AnsiSequence {
  uint8_t marker = 0;  // private marker of a control sequence: ? = > <, or 0
  std::array<uint8_t, kAnsiMaxIntermediates> intermediates{};
  uint8_t intermediate_count = 0;
  std::array<uint16_t, kAnsiMaxParams> params{};
  // Set where the parameter that follows was joined by ':' (a sub-parameter).
  std::bitset<kAnsiMaxParams> joined;
  uint8_t count = 0;  // parameters given; an empty one counts, as 0
  uint8_t final = 0;
};

// Parameter i of a sequence, 0 when it was not given.
inline int ansi_param(const AnsiSequence& s, int i) {
  return i >= 0 && i < s.count ? s.params[static_cast<size_t>(i)] : 0;
}

struct AnsiParser {
  AnsiParse state = AnsiParse::Ground;
  AnsiSequence seq;
  bool in_param = false;  // a parameter has begun: a separator or a digit seen
  bool utf8 = false;      // received text is UTF-8 rather than CP437
  Utf8Decoder decoder;
};

// The remote's pen: colours are ANSI numbers (0-7, 8-15 the bright ones),
// turned into PC colours when a cell is drawn.
struct AnsiPen {
  uint8_t fg = 7, bg = 0;
  bool fg_default = true, bg_default = true;
  bool bold = false, blink = false, underline = false, reverse = false, conceal = false;
  bool pc_graphics = false;  // SGR 11: control codes drawn as their PC glyphs
};

struct AnsiCursorSave {
  int row = 1, col = 1;
  AnsiPen pen;
  bool line_graphics = false;
};

struct AnsiScreen {
  int row = 1, col = 1;
  // Column 80 has been written: the next character goes to the next row.
  bool wrap_pending = false;
  AnsiPen pen;
  AnsiCursorSave saved;
  bool autowrap = true;
  bool cursor_hidden = false;
  int top = 1, bottom = kAnsiRows;          // the scrolling region
  std::bitset<kAnsiCols + 1> tabs;          // by column, 1-80
  bool tabs_set = false;                    // tabs holds the stops (every 8 until then)
  bool line_graphics = false;               // ESC ( 0: the DEC line-drawing set
  uint8_t last_glyph = ' ';                 // what REP repeats
  bool repeatable = false;                  // the last thing received was that character
  bool printer_controller = false;          // ESC[5i until ESC[4i: text to the printer
  uint8_t controller_match = 0;             // bytes of ESC[4i matched so far
  bool controller_opened_printout = false;  // printout was off: it goes off at ESC[4i
  // ESC[M that may begin a tune: the music read so far after it, and when
  // to decide it was a line deletion after all.
  bool tune_pending = false;
  std::string tune;
  int64_t tune_deadline_us = 0;
};

// How the host asked the terminal to start: in ANSI mode, and whether
// received text is UTF-8.
struct EmulationChoice {
  bool ansi = false;
  bool utf8 = false;
};

// ANSI mode (terminal/): on or off, the character set of received text, and
// the engine's state.
struct AnsiState {
  bool on = false;
  bool utf8 = false;
  AnsiParser parser;
  AnsiScreen screen;
};

}  // namespace qv
