#pragma once

// The PC text screen as plain data: four display pages of 25 rows by 80
// columns, each cell a CP437 character and its colours. The device services
// in screen.cpp are the only writers; the presenter, the screen dump and the
// tests read it.

#include <array>
#include <cstdint>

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

struct ScreenModel {
  std::array<ScreenPage, kTextPages> pages{};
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
