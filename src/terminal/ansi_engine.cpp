#include "terminal/ansi_engine.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "terminal/ansi_parser.h"
#include "terminal/ansi_sgr.h"

namespace qv {

namespace {

using Op = AnsiAction::Op;

constexpr int kRows = kAnsiRows;
constexpr int kCols = kAnsiCols;
constexpr int kTabWidth = 8;
constexpr int kMostRepeats = kRows * kCols;  // more repeats change nothing more

constexpr uint8_t kBell = 7, kBackspace = 8, kTab = 9, kLineFeed = 10, kVerticalTab = 11,
                  kFormFeed = 12, kReturn = 13, kShiftOut = 14, kEscape = 27;

// The DEC line-drawing set (ESC ( 0) for the characters 0x5F-0x7E, in CP437.
constexpr std::array<uint8_t, 32> kLineDrawing = {
    ' ',  0x04, 0xB1, 't',  'f',  'c',  'l',  0xF8,  // _ ` a b c d e f
    0xF1, 'n',  'v',  0xD9, 0xBF, 0xDA, 0xC0, 0xC5,  // g h i j k l m n
    0xC4, 0xC4, 0xC4, 0xC4, '_',  0xC3, 0xB4, 0xC1,  // o p q r s t u v
    0xC2, 0xB3, 0xF3, 0xF2, 0xE3, 0xD8, 0x9C, 0xFA,  // w x y z { | } ~
};

// What the music of a tune may hold (the music language, in either case).
bool music_char(uint8_t c) {
  constexpr std::string_view kMusic = "ABCDEFGLMNOPSTabcdefglmnopst0123456789#+-.<> ;";
  return kMusic.find(static_cast<char>(c)) != std::string_view::npos;
}

// With SGR 11 the control codes show as their PC glyphs, except those a
// screen cannot do without (as the Linux console keeps them).
bool acts_in_pc_graphics(uint8_t c) {
  return c == 0 || c == kBackspace || c == kLineFeed || c == kFormFeed || c == kReturn ||
         c == kShiftOut || c == 15 || c == kEscape;
}

struct Engine {
  AnsiScreen& sc;
  const AnsiContext& ctx;
  AnsiOutput& out;
  AnsiColours colours{};
};

void pen_changed(Engine& e) {
  e.colours = ansi_colours(e.sc.pen, e.ctx.normal_fg, e.ctx.normal_bg);
}

AnsiAction& add(Engine& e, Op op, int row = 1, int col = 1, int last = 1, int count = 0) {
  AnsiAction a;
  a.op = op;
  a.row = static_cast<uint8_t>(row);
  a.col = static_cast<uint8_t>(col);
  a.last = static_cast<uint8_t>(last);
  a.count = static_cast<int16_t>(count);
  a.fg = e.colours.fg;
  a.bg = e.colours.bg;
  a.blink = e.colours.blink;
  e.out.actions.push_back(a);
  return e.out.actions.back();
}

// ---- Drawing and moving ------------------------------------------------------

void put_cells(Engine& e, int row, int col, std::string_view glyphs) {
  std::vector<AnsiAction>& acts = e.out.actions;
  const uint32_t at = static_cast<uint32_t>(e.out.text.size());
  e.out.text.append(glyphs);
  if (!acts.empty()) {
    AnsiAction& last = acts.back();
    if (last.op == Op::Text && last.row == row &&
        last.col + last.length == static_cast<uint32_t>(col) && last.offset + last.length == at &&
        AnsiColours{last.fg, last.bg, last.blink} == e.colours) {
      last.length += static_cast<uint32_t>(glyphs.size());
      return;
    }
  }
  AnsiAction& a = add(e, Op::Text, row, col);
  a.offset = at;
  a.length = static_cast<uint32_t>(glyphs.size());
}

void erase(Engine& e, int row, int first, int last) {
  if (first <= last) add(e, Op::Erase, row, first, last);
}

void erase_rows(Engine& e, int first, int last) {
  for (int r = first; r <= last; ++r) erase(e, r, 1, kCols);
}

void scroll(Engine& e, int top, int bottom, int n) {
  n = std::clamp(n, -(bottom - top + 1), bottom - top + 1);
  if (n != 0) add(e, Op::Scroll, top, 1, bottom, n);
}

void locate(Engine& e, int row, int col) {
  e.sc.row = std::clamp(row, 1, kRows);
  e.sc.col = std::clamp(col, 1, kCols);
  e.sc.wrap_pending = false;
}

void line_feed(Engine& e) {
  AnsiScreen& sc = e.sc;
  sc.wrap_pending = false;
  if (sc.row == sc.bottom)
    scroll(e, sc.top, sc.bottom, 1);
  else if (sc.row < kRows)
    ++sc.row;
}

void reverse_index(Engine& e) {
  AnsiScreen& sc = e.sc;
  sc.wrap_pending = false;
  if (sc.row == sc.top)
    scroll(e, sc.top, sc.bottom, -1);
  else if (sc.row > 1)
    --sc.row;
}

void printout(Engine& e, char c) {
  if (e.ctx.printout) e.out.printed += c;
}

void wrap_if_due(Engine& e) {
  if (!e.sc.wrap_pending) return;
  e.sc.col = 1;
  line_feed(e);
  printout(e, kReturn);
}

// Column 80 written leaves the cursor there, the wrap owed to the next
// character: a line of exactly 80 characters and CR LF takes one row.
void advance(Engine& e, int width) {
  AnsiScreen& sc = e.sc;
  if (sc.col + width <= kCols) {
    sc.col += width;
  } else {
    sc.col = kCols;
    sc.wrap_pending = sc.autowrap;
  }
}

uint8_t shown_glyph(const Engine& e, uint8_t glyph) {
  if (e.sc.line_graphics && glyph >= 0x5F && glyph <= 0x7E) return kLineDrawing[glyph - 0x5F];
  return glyph;
}

void draw(Engine& e, uint8_t glyph, int width) {
  AnsiScreen& sc = e.sc;
  if (width == 2 && sc.col == kCols && sc.autowrap) sc.wrap_pending = true;
  wrap_if_due(e);
  glyph = shown_glyph(e, glyph);
  char cells[2] = {static_cast<char>(glyph), ' '};
  const int drawn = std::min(width, kCols + 1 - sc.col);
  put_cells(e, sc.row, sc.col, std::string_view(cells, static_cast<size_t>(drawn)));
  printout(e, static_cast<char>(glyph));
  sc.last_glyph = glyph;
  sc.repeatable = true;
  advance(e, width);
}

// A run of one-column characters, drawn a row at a time.
void draw_run(Engine& e, std::string_view run) {
  AnsiScreen& sc = e.sc;
  if (sc.line_graphics) {
    for (char c : run) draw(e, static_cast<uint8_t>(c), 1);
    return;
  }
  while (!run.empty()) {
    wrap_if_due(e);
    const size_t room = static_cast<size_t>(kCols + 1 - sc.col);
    const size_t n = std::min(room, run.size());
    put_cells(e, sc.row, sc.col, run.substr(0, n));
    if (e.ctx.printout) e.out.printed.append(run.substr(0, n));
    sc.last_glyph = static_cast<uint8_t>(run[n - 1]);
    sc.repeatable = true;
    advance(e, static_cast<int>(n));
    run.remove_prefix(n);
    if (!sc.autowrap && !run.empty()) {
      // Without wrap, the rest falls on column 80, the last one staying.
      sc.col = kCols;
      put_cells(e, sc.row, kCols, run.substr(run.size() - 1));
      sc.last_glyph = static_cast<uint8_t>(run.back());
      return;
    }
  }
}

// ---- Tab stops ---------------------------------------------------------------

bool tab_stop(const AnsiScreen& sc, int col) {
  return sc.tabs_set ? sc.tabs.test(static_cast<size_t>(col)) : (col - 1) % kTabWidth == 0;
}

void own_tabs(AnsiScreen& sc) {
  if (sc.tabs_set) return;
  sc.tabs.reset();
  for (int c = 1 + kTabWidth; c <= kCols; c += kTabWidth) sc.tabs.set(static_cast<size_t>(c));
  sc.tabs_set = true;
}

void tab_forward(Engine& e, int n) {
  AnsiScreen& sc = e.sc;
  for (int i = 0; i < n && sc.col < kCols; ++i) {
    int c = sc.col + 1;
    while (c < kCols && !tab_stop(sc, c)) ++c;
    sc.col = c;
  }
}

void tab_back(Engine& e, int n) {
  AnsiScreen& sc = e.sc;
  sc.wrap_pending = false;
  for (int i = 0; i < n && sc.col > 1; ++i) {
    int c = sc.col - 1;
    while (c > 1 && !tab_stop(sc, c)) --c;
    sc.col = c;
  }
}

// ---- Controls ----------------------------------------------------------------

void clear_screen(Engine& e) {
  erase_rows(e, 1, kRows);
  locate(e, 1, 1);
}

void execute(Engine& e, uint8_t c) {
  AnsiScreen& sc = e.sc;
  if (sc.pen.pc_graphics && !acts_in_pc_graphics(c)) {
    draw(e, c, 1);
    return;
  }
  switch (c) {
    case kBell: add(e, Op::Bell); return;
    case kBackspace:
      if (sc.wrap_pending)
        sc.wrap_pending = false;
      else if (sc.col > 1)
        --sc.col;
      printout(e, kBackspace);
      return;
    case kTab:
      tab_forward(e, 1);
      printout(e, kTab);
      return;
    case kLineFeed:
    case kVerticalTab: line_feed(e); return;
    // Boards clear the screen with a form feed, as the PC's own display does.
    case kFormFeed: clear_screen(e); return;
    case kReturn:
      sc.col = 1;
      sc.wrap_pending = false;
      printout(e, kReturn);
      return;
    default: return;  // NUL, ENQ, SO, SI, CAN, SUB and the rest do nothing
  }
}

// ---- Sequences ---------------------------------------------------------------

int param(const AnsiSequence& s, int i) { return ansi_param(s, i); }
// A count or position: 0 and absent both mean 1.
int count_param(const AnsiSequence& s, int i = 0) { return std::max(param(s, i), 1); }

void cursor_up(Engine& e, const AnsiSequence& s) {
  const int limit = e.sc.row >= e.sc.top ? e.sc.top : 1;
  locate(e, std::max(e.sc.row - count_param(s), limit), e.sc.col);
}
void cursor_down(Engine& e, const AnsiSequence& s) {
  const int limit = e.sc.row <= e.sc.bottom ? e.sc.bottom : kRows;
  locate(e, std::min(e.sc.row + count_param(s), limit), e.sc.col);
}
void cursor_right(Engine& e, const AnsiSequence& s) {
  locate(e, e.sc.row, e.sc.col + count_param(s));
}
void cursor_left(Engine& e, const AnsiSequence& s) {
  locate(e, e.sc.row, e.sc.col - count_param(s));
}
void next_line(Engine& e, const AnsiSequence& s) {
  cursor_down(e, s);
  e.sc.col = 1;
}
void previous_line(Engine& e, const AnsiSequence& s) {
  cursor_up(e, s);
  e.sc.col = 1;
}
void column(Engine& e, const AnsiSequence& s) { locate(e, e.sc.row, count_param(s)); }
void row(Engine& e, const AnsiSequence& s) { locate(e, count_param(s), e.sc.col); }
void row_down(Engine& e, const AnsiSequence& s) { locate(e, e.sc.row + count_param(s), e.sc.col); }
void position(Engine& e, const AnsiSequence& s) { locate(e, count_param(s, 0), count_param(s, 1)); }
void tab_ahead(Engine& e, const AnsiSequence& s) { tab_forward(e, count_param(s)); }
void tab_behind(Engine& e, const AnsiSequence& s) { tab_back(e, count_param(s)); }

// ESC[2J also homes the cursor, as ANSI.SYS does; boards rely on it.
void erase_display(Engine& e, const AnsiSequence& s) {
  AnsiScreen& sc = e.sc;
  switch (param(s, 0)) {
    case 0:
      erase(e, sc.row, sc.col, kCols);
      erase_rows(e, sc.row + 1, kRows);
      break;
    case 1:
      erase_rows(e, 1, sc.row - 1);
      erase(e, sc.row, 1, sc.col);
      break;
    case 2: clear_screen(e); return;
    default: return;
  }
  sc.wrap_pending = false;
}

void erase_line(Engine& e, const AnsiSequence& s) {
  AnsiScreen& sc = e.sc;
  switch (param(s, 0)) {
    case 0: erase(e, sc.row, sc.col, kCols); break;
    case 1: erase(e, sc.row, 1, sc.col); break;
    case 2: erase(e, sc.row, 1, kCols); break;
    default: return;
  }
  sc.wrap_pending = false;
}

void erase_chars(Engine& e, const AnsiSequence& s) {
  erase(e, e.sc.row, e.sc.col, std::min(kCols, e.sc.col + count_param(s) - 1));
  e.sc.wrap_pending = false;
}

void insert_chars(Engine& e, const AnsiSequence& s) {
  add(e, Op::Shift, e.sc.row, e.sc.col, e.sc.col, std::min(count_param(s), kCols));
  e.sc.wrap_pending = false;
}

void delete_chars(Engine& e, const AnsiSequence& s) {
  add(e, Op::Shift, e.sc.row, e.sc.col, e.sc.col, -std::min(count_param(s), kCols));
  e.sc.wrap_pending = false;
}

// Lines go in and out inside the scrolling region, from the cursor's row;
// the cursor keeps its column, as tmux and xterm keep it.
void lines(Engine& e, int n) {
  AnsiScreen& sc = e.sc;
  if (sc.row < sc.top || sc.row > sc.bottom) return;
  scroll(e, sc.row, sc.bottom, n);
  sc.wrap_pending = false;
}
void insert_lines(Engine& e, const AnsiSequence& s) { lines(e, -count_param(s)); }
void delete_lines_now(Engine& e, const AnsiSequence& s) { lines(e, count_param(s)); }

// ESC[M alone is also where a board's tune begins: it waits for what
// follows (ansi_feed decides).
void delete_lines(Engine& e, const AnsiSequence& s) {
  if (s.count == 0) {
    e.sc.tune_pending = true;
    e.sc.tune.clear();
    e.sc.tune_deadline_us = e.ctx.now_us + kAnsiTuneWaitUs;
    return;
  }
  delete_lines_now(e, s);
}

void scroll_up(Engine& e, const AnsiSequence& s) {
  scroll(e, e.sc.top, e.sc.bottom, count_param(s));
}
void scroll_down(Engine& e, const AnsiSequence& s) {
  scroll(e, e.sc.top, e.sc.bottom, -count_param(s));
}

// Only right after the character: a control or another sequence between
// them leaves nothing to repeat, as tmux has it.
void repeat(Engine& e, const AnsiSequence& s) {
  if (!e.sc.repeatable) return;
  const int n = std::min(count_param(s), kMostRepeats);
  const uint8_t glyph = e.sc.last_glyph;
  const bool graphics = std::exchange(e.sc.line_graphics, false);  // repeated as drawn
  for (int i = 0; i < n; ++i) draw(e, glyph, 1);
  e.sc.line_graphics = graphics;
}

void clear_tabs(Engine& e, const AnsiSequence& s) {
  AnsiScreen& sc = e.sc;
  own_tabs(sc);
  if (param(s, 0) == 0)
    sc.tabs.reset(static_cast<size_t>(sc.col));
  else if (param(s, 0) == 3)
    sc.tabs.reset();
}

void report(Engine& e, const AnsiSequence& s) {
  char text[24];
  if (param(s, 0) == 6) {
    std::snprintf(text, sizeof text, "\x1b[%d;%dR", e.sc.row, e.sc.col);
    e.out.reply += text;
  } else if (param(s, 0) == 5) {
    e.out.reply += "\x1b[0n";
  }
}

// A VT100 without options: what hosts take for "an ANSI terminal".
void attributes(Engine& e, const AnsiSequence& s) {
  if (param(s, 0) == 0) e.out.reply += "\x1b[?1;0c";
}

template <bool kSet>
void dec_mode(Engine& e, const AnsiSequence& s) {
  for (int i = 0; i < std::max<int>(s.count, 1); ++i) {
    if (param(s, i) == 7) {
      e.sc.autowrap = kSet;
      if (!kSet) e.sc.wrap_pending = false;
    } else if (param(s, i) == 25) {
      e.sc.cursor_hidden = !kSet;
    }
  }
}

// ANSI.SYS's ESC[=7h and ESC[=7l are its wrap; its screen modes (=0 to =19
// besides) have no meaning in a terminal window and are taken and ignored.
template <bool kSet>
void pc_mode(Engine& e, const AnsiSequence& s) {
  if (param(s, 0) == 7) {
    e.sc.autowrap = kSet;
    if (!kSet) e.sc.wrap_pending = false;
  }
}

void save_cursor(Engine& e) {
  AnsiScreen& sc = e.sc;
  sc.saved = {sc.row, sc.col, sc.pen, sc.line_graphics};
}

void restore_cursor(Engine& e) {
  AnsiScreen& sc = e.sc;
  locate(e, sc.saved.row, sc.saved.col);
  sc.pen = sc.saved.pen;
  sc.line_graphics = sc.saved.line_graphics;
  pen_changed(e);
}

void save_cursor_csi(Engine& e, const AnsiSequence& s) {
  if (s.count == 0) save_cursor(e);
}
void restore_cursor_csi(Engine& e, const AnsiSequence&) { restore_cursor(e); }

void region(Engine& e, const AnsiSequence& s) {
  const int top = count_param(s, 0);
  const int bottom = param(s, 1) == 0 ? kRows : std::min(param(s, 1), kRows);
  if (top >= bottom) return;
  e.sc.top = top;
  e.sc.bottom = bottom;
  locate(e, 1, 1);
}

void media_copy(Engine& e, const AnsiSequence& s) {
  if (param(s, 0) != 5) return;
  e.sc.printer_controller = true;
  e.sc.controller_match = 0;
  add(e, Op::PrinterOn);
}

// ---- SGR -----------------------------------------------------------------------

void sgr(Engine& e, const AnsiSequence& s) {
  ansi_sgr(e.sc.pen, s);
  pen_changed(e);
}

// ---- ESC sequences -------------------------------------------------------------

void hard_reset(Engine& e);

void esc_save(Engine& e, const AnsiSequence&) { save_cursor(e); }
void esc_restore(Engine& e, const AnsiSequence&) { restore_cursor(e); }
void esc_index(Engine& e, const AnsiSequence&) { line_feed(e); }
void esc_next_line(Engine& e, const AnsiSequence&) {
  e.sc.col = 1;
  line_feed(e);
}
void esc_tab_set(Engine& e, const AnsiSequence&) {
  own_tabs(e.sc);
  e.sc.tabs.set(static_cast<size_t>(e.sc.col));
}
void esc_reverse_index(Engine& e, const AnsiSequence&) { reverse_index(e); }
void esc_reset(Engine& e, const AnsiSequence&) { hard_reset(e); }
void esc_g0_graphics(Engine& e, const AnsiSequence&) { e.sc.line_graphics = true; }
void esc_g0_text(Engine& e, const AnsiSequence&) { e.sc.line_graphics = false; }
void ignore(Engine&, const AnsiSequence&) {}

// ---- The table ---------------------------------------------------------------

using Handler = void (*)(Engine&, const AnsiSequence&);

enum class Kind : uint8_t { Esc, Csi };

struct SequenceRow {
  Kind kind;
  uint8_t final;
  uint8_t marker;        // private marker, 0 for none
  uint8_t intermediate;  // the one intermediate, 0 for none
  Handler handler;
};

// Every sequence carried out. A sequence that is not here is consumed and
// ignored: DEC private modes beyond 7 and 25 (?1, ?1049, ?2004, ...) among
// them, so nothing of them shows.
// clang-format off
constexpr SequenceRow kSequences[] = {
    {Kind::Csi, '@', 0, 0, insert_chars},     // ich
    {Kind::Csi, 'A', 0, 0, cursor_up},        // cuu
    {Kind::Csi, 'B', 0, 0, cursor_down},      // cud
    {Kind::Csi, 'C', 0, 0, cursor_right},     // cuf
    {Kind::Csi, 'D', 0, 0, cursor_left},      // cub
    {Kind::Csi, 'E', 0, 0, next_line},
    {Kind::Csi, 'F', 0, 0, previous_line},
    {Kind::Csi, 'G', 0, 0, column},           // hpa
    {Kind::Csi, 'H', 0, 0, position},         // cup, home
    {Kind::Csi, 'I', 0, 0, tab_ahead},        // ht
    {Kind::Csi, 'J', 0, 0, erase_display},    // ed
    {Kind::Csi, 'K', 0, 0, erase_line},       // el, el1
    {Kind::Csi, 'L', 0, 0, insert_lines},     // il
    {Kind::Csi, 'M', 0, 0, delete_lines},     // dl, and a tune
    {Kind::Csi, 'P', 0, 0, delete_chars},     // dch
    {Kind::Csi, 'S', 0, 0, scroll_up},        // indn
    {Kind::Csi, 'T', 0, 0, scroll_down},      // rin
    {Kind::Csi, 'X', 0, 0, erase_chars},      // ech
    {Kind::Csi, 'Z', 0, 0, tab_behind},       // cbt
    {Kind::Csi, '`', 0, 0, column},
    {Kind::Csi, 'a', 0, 0, cursor_right},
    {Kind::Csi, 'b', 0, 0, repeat},           // rep
    {Kind::Csi, 'c', 0, 0, attributes},       // u9
    {Kind::Csi, 'd', 0, 0, row},              // vpa
    {Kind::Csi, 'e', 0, 0, row_down},
    {Kind::Csi, 'f', 0, 0, position},
    {Kind::Csi, 'g', 0, 0, clear_tabs},       // tbc
    {Kind::Csi, 'i', 0, 0, media_copy},       // mc5 (mc4 ends it, see ansi_feed)
    {Kind::Csi, 'm', 0, 0, sgr},
    {Kind::Csi, 'n', 0, 0, report},           // u7
    {Kind::Csi, 'r', 0, 0, region},
    {Kind::Csi, 's', 0, 0, save_cursor_csi},
    {Kind::Csi, 'u', 0, 0, restore_cursor_csi},
    {Kind::Csi, 'h', '?', 0, dec_mode<true>},
    {Kind::Csi, 'l', '?', 0, dec_mode<false>},
    {Kind::Csi, 'h', '=', 0, pc_mode<true>},
    {Kind::Csi, 'l', '=', 0, pc_mode<false>},
    {Kind::Esc, '7', 0, 0, esc_save},
    {Kind::Esc, '8', 0, 0, esc_restore},
    {Kind::Esc, 'D', 0, 0, esc_index},
    {Kind::Esc, 'E', 0, 0, esc_next_line},
    {Kind::Esc, 'H', 0, 0, esc_tab_set},      // hts
    {Kind::Esc, 'M', 0, 0, esc_reverse_index},
    {Kind::Esc, 'c', 0, 0, esc_reset},
    {Kind::Esc, '0', 0, '(', esc_g0_graphics},
    {Kind::Esc, 'B', 0, '(', esc_g0_text},    // s0ds
    {Kind::Esc, 'A', 0, '(', esc_g0_text},
    {Kind::Esc, 'U', 0, '(', esc_g0_text},
};
// clang-format on

Handler find_handler(Kind kind, const AnsiSequence& s) {
  if (s.intermediate_count > 1) return ignore;
  const uint8_t intermediate = s.intermediate_count ? s.intermediates[0] : 0;
  for (const SequenceRow& row : kSequences)
    if (row.kind == kind && row.final == s.final && row.marker == s.marker &&
        row.intermediate == intermediate)
      return row.handler;
  return ignore;
}

void hard_reset(Engine& e) {
  e.sc = AnsiScreen{};
  pen_changed(e);
  clear_screen(e);
}

// ---- Events --------------------------------------------------------------------

bool is_repeat(const AnsiEvent& ev, const AnsiSequence& s) {
  return ev.kind == AnsiEvent::Kind::Control && s.final == 'b' && s.marker == 0 &&
         s.intermediate_count == 0;
}

void handle(Engine& e, const AnsiParser& p, const AnsiEvent& ev) {
  if (ev.kind != AnsiEvent::Kind::Print && !is_repeat(ev, p.seq)) e.sc.repeatable = false;
  switch (ev.kind) {
    case AnsiEvent::Kind::Print: draw(e, ev.byte, ev.width); return;
    case AnsiEvent::Kind::Execute: execute(e, ev.byte); return;
    case AnsiEvent::Kind::Escape: find_handler(Kind::Esc, p.seq)(e, p.seq); return;
    case AnsiEvent::Kind::Control: find_handler(Kind::Csi, p.seq)(e, p.seq); return;
  }
}

void settle_tune(Engine& e) {
  AnsiScreen& sc = e.sc;
  sc.tune_pending = false;
  lines(e, 1);
  std::string held = std::exchange(sc.tune, {});
  draw_run(e, held);
}

// While an ESC[M waits: music characters are held, character 14 makes them
// a tune; anything else (a byte that is no music, a tune too long) makes the
// ESC[M the line deletion it is for Unix programs, and what was held is text.
// Returns whether the byte was taken here.
bool tune_takes(Engine& e, const AnsiEvents& evs, bool none) {
  AnsiScreen& sc = e.sc;
  if (!none && evs.count == 1) {
    const AnsiEvent& ev = evs.events[0];
    if (ev.kind == AnsiEvent::Kind::Execute && ev.byte == kShiftOut) {
      sc.tune_pending = false;
      const std::string tune = "M" + std::exchange(sc.tune, {});
      AnsiAction& a = add(e, Op::Music);
      a.offset = static_cast<uint32_t>(e.out.text.size());
      a.length = static_cast<uint32_t>(tune.size());
      e.out.text += tune;
      return true;
    }
    if (ev.kind == AnsiEvent::Kind::Print && ev.width == 1 && music_char(ev.byte) &&
        sc.tune.size() + 4 < kAnsiTuneLimit) {
      sc.tune += static_cast<char>(ev.byte);
      sc.tune_deadline_us = e.ctx.now_us + kAnsiTuneWaitUs;
      return true;
    }
  }
  settle_tune(e);
  return false;
}

// The printer controller: everything up to ESC[4i goes to the printer as it
// came. Returns where the text goes on.
size_t to_printer(Engine& e, std::string_view bytes, size_t i) {
  constexpr std::string_view kEnd = "\x1b[4i";
  AnsiScreen& sc = e.sc;
  for (; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == kEnd[sc.controller_match]) {
      if (++sc.controller_match < kEnd.size()) continue;
      sc.controller_match = 0;
      sc.printer_controller = false;
      add(e, Op::PrinterOff);
      return i + 1;
    }
    if (sc.controller_match > 0) {
      e.out.printer.append(kEnd.substr(0, sc.controller_match));
      sc.controller_match = 0;
      if (c == kEnd[0]) {
        sc.controller_match = 1;
        continue;
      }
    }
    e.out.printer += c;
  }
  return i;
}

// The length of the run of plain text at bytes[i], which the engine draws
// without the parser's events.
size_t plain_run(const AnsiState& a, std::string_view bytes, size_t i) {
  if (a.screen.tune_pending) return 0;
  size_t j = i;
  while (j < bytes.size() && ansi_plain_text(a.parser, static_cast<uint8_t>(bytes[j]))) ++j;
  return j - i;
}

}  // namespace

void AnsiOutput::clear() {
  actions.clear();
  text.clear();
  reply.clear();
  printed.clear();
  printer.clear();
}

void ansi_reset(AnsiState& a) {
  a.parser = AnsiParser{};
  a.parser.utf8 = a.utf8;
  a.screen = AnsiScreen{};
}

void ansi_take_cursor(AnsiScreen& sc, int row, int col) {
  if (row == sc.row && col == sc.col) return;
  sc.row = std::clamp(row, 1, kRows);
  sc.col = std::clamp(col, 1, kCols);
  sc.wrap_pending = false;
}

void ansi_feed(AnsiState& a, std::string_view bytes, const AnsiContext& ctx, AnsiOutput& out) {
  Engine e{a.screen, ctx, out};
  pen_changed(e);
  a.parser.utf8 = a.utf8;
  AnsiEvents evs;
  size_t i = 0;
  while (i < bytes.size()) {
    if (a.screen.printer_controller) {
      i = to_printer(e, bytes, i);
      continue;
    }
    if (size_t n = plain_run(a, bytes, i); n > 0) {
      draw_run(e, bytes.substr(i, n));
      i += n;
      continue;
    }
    ansi_parse(a.parser, static_cast<uint8_t>(bytes[i++]), evs);
    if (a.screen.tune_pending && tune_takes(e, evs, evs.count == 0)) continue;
    for (int k = 0; k < evs.count; ++k) handle(e, a.parser, evs.events[static_cast<size_t>(k)]);
  }
}

bool ansi_tune_overdue(const AnsiState& a, int64_t now_us) {
  return a.screen.tune_pending && now_us >= a.screen.tune_deadline_us;
}

void ansi_settle_tune(AnsiState& a, const AnsiContext& ctx, AnsiOutput& out) {
  if (!a.screen.tune_pending) return;
  Engine e{a.screen, ctx, out};
  pen_changed(e);
  settle_tune(e);
}

}  // namespace qv
