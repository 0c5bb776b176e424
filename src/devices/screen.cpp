#include <algorithm>
#include <utility>

#include "devices/devices.h"
#include "devices/scroll_back.h"

// Colours accepted by screen_colour: foreground 0-31, where 16-31 are 0-15
// blinking (as the PC's attribute byte has it); background 0-15, of which the
// text screen shows the eight dark colours, so 8-15 appear as 0-7. Accepting
// the bright backgrounds keeps the reversed colour pair (background as text on
// foreground) usable when the foreground setting is a bright colour.
//
// screen_mode: mode 0 (text) has pages 0-3; modes 1 and 2 (the graphics modes,
// shown here as the same 80-column text) have page 0 only. The colour switch
// takes 0-255; a changed mode clears every page, as switching modes does on
// the PC.

namespace qv {

namespace {

constexpr int kMaxText = 32767;
constexpr int kTabWidth = 8;

// What screen_put does with each code; 0 is "draw as a glyph".
enum Action : uint8_t { kGlyph = 0, kBell, kNewRow, kClear, kLeft, kRight, kTab };

constexpr std::array<uint8_t, 256> make_actions() {
  std::array<uint8_t, 256> a{};
  a[7] = kBell;
  a[9] = kTab;
  a[10] = kNewRow;
  a[12] = kClear;
  a[13] = kNewRow;
  a[28] = kRight;
  a[29] = kLeft;
  return a;
}
constexpr std::array<uint8_t, 256> kActions = make_actions();

ScreenPage& written(ScreenModel& m) { return m.pages[m.write_page]; }

Cell* row_cells(ScreenPage& p, int row) { return p.store[p.order[row - 1]].data(); }

void fill_page(ScreenPage& p, Cell blank) {
  for (ScreenRow& r : p.store) r.fill(blank);
  p.order = identity_row_order();
  p.row = 1;
  p.col = 1;
}

// The rows a page scrolls away are kept while it is the page on view, so
// the review holds what the user saw go; `kept` is null otherwise.
ScrollBack* kept_for(ScreenModel& m) { return m.write_page == m.show_page ? &m.kept : nullptr; }

// Rows top..bottom move up by n (down by -n) by rotating their storage; the
// rows that come round are blanked. A row leaving the top of the screen
// leaves it here, whoever asked for the scroll, and is kept when `kept` is
// given.
void scroll_rows(ScreenPage& p, int top, int bottom, int n, Cell blank, ScrollBack* kept) {
  const int height = bottom - top + 1;
  const int shift = std::min(n < 0 ? -n : n, height);
  uint8_t* first = &p.order[top - 1];
  if (n > 0) {
    if (kept && top == 1)
      for (int i = 0; i < shift; ++i) scroll_back_keep(*kept, p.store[first[i]]);
    std::rotate(first, first + shift, first + height);
    for (int i = height - shift; i < height; ++i) p.store[first[i]].fill(blank);
  } else if (n < 0) {
    std::rotate(first, first + (height - shift), first + height);
    for (int i = 0; i < shift; ++i) p.store[first[i]].fill(blank);
  }
}

// Rows 1-24 move up by one: the top row's storage becomes the new row 24.
void scroll_up(ScreenPage& p, Cell blank, ScrollBack* kept) {
  scroll_rows(p, 1, kScrollRows, 1, blank, kept);
}

// Line end, wrap and 28 at column 80 all take a new row this way; on rows 24
// and 25 the scrolling area moves and the cursor lands on row 24.
void new_row(ScreenPage& p, Cell blank, ScrollBack* kept) {
  if (p.row >= kScrollRows) {
    scroll_up(p, blank, kept);
    p.row = kScrollRows;
  } else {
    ++p.row;
  }
  p.col = 1;
}

// Draws the run of glyphs starting at text[i], a row segment at a time, and
// returns where it stopped (an interpreted code or the end).
size_t put_glyphs(ScreenPage& p, Cell pen, ScrollBack* kept, std::string_view text, size_t i) {
  const size_t n = text.size();
  while (i < n) {
    Cell* cells = row_cells(p, p.row) + (p.col - 1);
    const size_t room = std::min<size_t>(kScreenCols + 1 - p.col, n - i);
    Cell cell = pen;
    size_t k = 0;
    for (; k < room; ++k) {
      uint8_t c = static_cast<uint8_t>(text[i + k]);
      if (kActions[c] != kGlyph) break;
      cell.ch = c;
      cells[k] = cell;
    }
    i += k;
    p.col += static_cast<int>(k);
    if (p.col > kScreenCols) new_row(p, pen, kept);
    if (k < room) break;
  }
  return i;
}

void put_tab(ScreenPage& p, Cell pen, ScrollBack* kept) {
  // Stops fall every 8 columns and 80 is a multiple of 8, so a tab never
  // crosses the end of a row; from column 73 it fills to 80 and wraps.
  int spaces = kTabWidth - (p.col - 1) % kTabWidth;
  pen.ch = ' ';
  std::fill_n(row_cells(p, p.row) + (p.col - 1), spaces, pen);
  p.col += spaces;
  if (p.col > kScreenCols) new_row(p, pen, kept);
}

void move_left(ScreenPage& p) {
  if (p.col > 1) {
    --p.col;
  } else if (p.row > 1) {
    --p.row;
    p.col = kScreenCols;
  }
}

void move_right(ScreenPage& p, Cell pen, ScrollBack* kept) {
  if (p.col < kScreenCols)
    ++p.col;
  else
    new_row(p, pen, kept);
}

void check_position(const Devices& dev, int row, int col) {
  if (row < 1 || row > kScreenRows || col < 1 || col > kScreenCols)
    raise_failure(dev, fail::kIllegalCall);
}

}  // namespace

void screen_put(Devices& dev, std::string_view text) {
  if (text.size() > kMaxText) raise_failure(dev, fail::kIllegalCall);
  ScreenModel& m = dev.screen;
  ++m.changes;
  ScreenPage& p = written(m);
  ScrollBack* kept = kept_for(m);
  size_t i = 0;
  while (i < text.size()) {
    uint8_t c = static_cast<uint8_t>(text[i]);
    switch (kActions[c]) {
      case kGlyph: i = put_glyphs(p, m.pen, kept, text, i); continue;
      case kBell: beep(dev); break;
      case kNewRow: new_row(p, m.pen, kept); break;
      case kClear: fill_page(p, m.pen); break;
      case kLeft: move_left(p); break;
      case kRight: move_right(p, m.pen, kept); break;
      case kTab: put_tab(p, m.pen, kept); break;
    }
    ++i;
  }
}

// Two calls: a text of the longest length screen_put takes is taken here too.
void screen_put_line(Devices& dev, std::string_view text) {
  screen_put(dev, text);
  screen_put(dev, "\r");
}

void screen_locate(Devices& dev, int row, int col) {
  check_position(dev, row, col);
  ScreenPage& p = written(dev.screen);
  p.row = row;
  p.col = col;
  ++dev.screen.changes;
}

void screen_cursor(Devices& dev, bool visible) {
  dev.screen.cursor_visible = visible;
  ++dev.screen.changes;
}

void screen_colour(Devices& dev, int foreground, int background) {
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15)
    raise_failure(dev, fail::kIllegalCall);
  Cell& pen = dev.screen.pen;
  pen.fg = static_cast<uint8_t>(foreground & 15);
  pen.blink = foreground >= 16 ? 1 : 0;
  pen.bg = static_cast<uint8_t>(background & 7);
}

void screen_clear(Devices& dev) {
  fill_page(written(dev.screen), dev.screen.pen);
  ++dev.screen.changes;
}

void screen_blank(Devices& dev, int row, int first_col, int last_col) {
  check_position(dev, row, first_col);
  check_position(dev, row, last_col);
  if (last_col < first_col) return;
  Cell blank = dev.screen.pen;
  blank.ch = ' ';
  ScreenPage& p = written(dev.screen);
  std::fill(row_cells(p, row) + (first_col - 1), row_cells(p, row) + last_col, blank);
  ++dev.screen.changes;
}

void screen_write_cells(Devices& dev, int row, int col, std::string_view glyphs) {
  check_position(dev, row, col);
  ScreenModel& m = dev.screen;
  Cell cell = m.pen;
  Cell* cells = row_cells(written(m), row) + (col - 1);
  const size_t n = std::min<size_t>(glyphs.size(), static_cast<size_t>(kScreenCols + 1 - col));
  for (size_t k = 0; k < n; ++k) {
    cell.ch = static_cast<uint8_t>(glyphs[k]);
    cells[k] = cell;
  }
  ++m.changes;
}

void screen_scroll(Devices& dev, int top, int bottom, int n) {
  if (top < 1 || bottom > kScrollRows || top > bottom) raise_failure(dev, fail::kIllegalCall);
  if (n == 0) return;
  scroll_rows(written(dev.screen), top, bottom, n, dev.screen.pen, kept_for(dev.screen));
  ++dev.screen.changes;
}

void screen_shift_cells(Devices& dev, int row, int col, int n) {
  check_position(dev, row, col);
  Cell blank = dev.screen.pen;
  blank.ch = ' ';
  Cell* first = row_cells(written(dev.screen), row) + (col - 1);
  Cell* end = first + (kScreenCols + 1 - col);
  const int width = static_cast<int>(end - first);
  const int shift = std::min(n < 0 ? -n : n, width);
  if (n > 0) {
    std::move_backward(first, end - shift, end);
    std::fill(first, first + shift, blank);
  } else if (n < 0) {
    std::move(first + shift, end, first);
    std::fill(end - shift, end, blank);
  }
  ++dev.screen.changes;
}

int cursor_row(const Devices& dev) { return dev.screen.pages[dev.screen.write_page].row; }

int cursor_col(const Devices& dev) { return dev.screen.pages[dev.screen.write_page].col; }

int screen_char_at(const Devices& dev, int row, int col) {
  check_position(dev, row, col);
  return screen_row(dev.screen, dev.screen.show_page, row)[col - 1].ch;
}

void screen_mode(Devices& dev, int mode, int colour, int write_page, int show_page) {
  const int last_page = mode == 0 ? kTextPages - 1 : 0;
  if (mode < 0 || mode > 2 || colour < 0 || colour > 255 || write_page < 0 ||
      write_page > last_page || show_page < 0 || show_page > last_page)
    raise_failure(dev, fail::kIllegalCall);
  ScreenModel& m = dev.screen;
  if (mode != m.mode)
    for (ScreenPage& p : m.pages) fill_page(p, m.pen);
  m.mode = mode;
  m.colour_on = colour != 0;
  m.write_page = write_page;
  m.show_page = show_page;
  ++m.changes;
}

void screen_show_review(Devices& dev, ReviewView view) {
  view.on = true;
  view.top = document_clamp(dev.screen, view.top);
  dev.screen.review = std::move(view);
  ++dev.screen.changes;
}

void screen_end_review(Devices& dev) {
  dev.screen.review = ReviewView{};
  ++dev.screen.changes;
}

bool screen_review_shown(const Devices& dev) { return dev.screen.review.on; }

}  // namespace qv
