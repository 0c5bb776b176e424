#pragma once

// The PC text screen as plain data: four display pages of 25 rows by 80
// columns, each cell a CP437 character and its colours, the rows that
// scrolled away and the review of them. The device services in screen.cpp
// are the only writers; the presenter, the screen dump and the tests read it.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCols = 80;
inline constexpr int kScrollRows = 24;  // row 25 never scrolls
inline constexpr int kTextPages = 4;

struct Cell {
  uint8_t ch = ' ';   // CP437 code
  uint8_t fg = 7;     // 0-15
  uint8_t bg = 0;     // 0-7
  uint8_t blink = 0;  // 0 or 1
  bool operator==(const Cell&) const = default;
};

using ScreenRow = std::array<Cell, kScreenCols>;

constexpr std::array<uint8_t, kScreenRows> identity_row_order() {
  std::array<uint8_t, kScreenRows> order{};
  for (int i = 0; i < kScreenRows; ++i) order[i] = static_cast<uint8_t>(i);
  return order;
}

// One display page. Scrolling rotates `order` instead of copying cells, so a
// flood of received lines costs a 24-byte move and one blanked row per line.
struct ScreenPage {
  std::array<ScreenRow, kScreenRows> store{};
  // Screen row r (from 1) lives in store[order[r - 1]].
  std::array<uint8_t, kScreenRows> order = identity_row_order();
  // Each page keeps its own cursor, as the PC's display pages do, so a
  // screen built out of sight does not move the cursor of the one on view.
  int row = 1, col = 1;
};

// The rows that scrolled off the top of the shown page, oldest first, each
// as 80 characters with the PC's attribute byte beside them (foreground in
// bits 0-3 of it, background 4-6, blink 7): 160 bytes a row, so the ten
// thousand rows of a full ring take 1.6 MB. The storage grows as rows come
// and then turns into a ring, the newest row over the oldest.
inline constexpr size_t kReviewRows = 10000;
using KeptRow = std::array<uint16_t, kScreenCols>;  // character | attribute << 8

struct ScrollBack {
  std::vector<KeptRow> rows;
  size_t limit = kReviewRows;  // 0 keeps nothing
  // Rows kept since the start: row n (from 0) is in rows[n % limit] while
  // it is one of the last `limit`.
  int64_t total = 0;
  size_t next = 0;  // total % limit, kept as it goes (a division per row costs more than its copy)
};

// The review shown in place of the screen: the kept rows with rows 1-24 of
// the shown page after them, as one document numbered on from the first row
// ever kept (so a row keeps its number while more scroll off), from `top`
// on. The pages go on being written behind it.
struct ReviewView {
  bool on = false;
  int64_t top = 0;
  std::string mark;    // rows that hold this text (in any case) are shown reversed
  ScreenRow status{};  // row 25 while the review is shown
  int cursor_col = 0;  // the cursor stands on row 25 here; 0 hides it
};

struct ScreenModel {
  std::array<ScreenPage, kTextPages> pages{};
  ScrollBack kept;
  ReviewView review;
  // The current colours, as the blank they give: new characters take its
  // colours, and clearing or scrolling fills with it.
  Cell pen{};
  bool cursor_visible = true;
  int mode = 0;           // 0 text, 1 and 2 the graphics modes (drawn as text)
  bool colour_on = true;  // the colour switch; an RGB display ignores it
  int write_page = 0;
  int show_page = 0;
  // Bumped by every operation that may change what is shown; the presenter
  // redraws only when it differs from the value it last drew.
  uint64_t changes = 0;
};

inline const ScreenRow& screen_row(const ScreenModel& m, int page, int row) {
  const ScreenPage& p = m.pages[page];
  return p.store[p.order[row - 1]];
}

inline const ScreenPage& shown_page(const ScreenModel& m) { return m.pages[m.show_page]; }

}  // namespace qv
