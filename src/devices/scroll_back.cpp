#include "devices/scroll_back.h"

#include <algorithm>

#include "devices/ascii.h"

namespace qv {

namespace {

using RowChars = std::array<char, kScreenCols>;

// The page the review shows below the kept rows: the one the user sees.
const ScreenPage& live_page(const ScreenModel& m) { return shown_page(m); }

const KeptRow& kept_row(const ScrollBack& kept, int64_t n) {
  return kept.rows[static_cast<size_t>(n % static_cast<int64_t>(kept.limit))];
}

// Both sides in upper case, so that a match ignores the case of ASCII letters.
RowChars folded_chars(const ScreenRow& row) {
  RowChars chars;
  for (int c = 0; c < kScreenCols; ++c) chars[c] = ascii_upper(static_cast<char>(row[c].ch));
  return chars;
}

RowChars folded_chars(const KeptRow& row) {
  RowChars chars;
  for (int c = 0; c < kScreenCols; ++c)
    chars[c] = ascii_upper(static_cast<char>(row[c] & 0xFF));
  return chars;
}

bool chars_hold(const RowChars& chars, std::string_view folded) {
  if (folded.empty() || folded.size() > chars.size()) return false;
  return std::search(chars.begin(), chars.end(), folded.begin(), folded.end()) != chars.end();
}

bool document_row_holds(const ScreenModel& m, int64_t n, std::string_view folded) {
  if (n >= m.kept.total) return chars_hold(folded_chars(document_row(m, n)), folded);
  return chars_hold(folded_chars(kept_row(m.kept, n)), folded);
}

Cell reversed(Cell c) {
  uint8_t fg = c.fg;
  c.fg = c.bg;
  c.bg = fg & 7;
  return c;
}

}  // namespace

// Packing a row is the only cost a scrolled row pays, so it is a plain loop
// the compiler turns into a few vector moves.
void scroll_back_keep(ScrollBack& kept, const ScreenRow& row) {
  if (kept.limit == 0) return;
  if (kept.rows.size() < kept.limit) {
    if (kept.rows.empty()) kept.rows.reserve(kept.limit);
    kept.rows.emplace_back();
  }
  KeptRow& out = kept.rows[static_cast<size_t>(kept.total % static_cast<int64_t>(kept.limit))];
  for (int c = 0; c < kScreenCols; ++c) {
    const Cell& cell = row[c];
    out[c] = static_cast<uint16_t>(cell.ch | (cell.fg & 15) << 8 | (cell.bg & 7) << 12 |
                                   (cell.blink & 1) << 15);
  }
  ++kept.total;
}

int64_t document_first(const ScreenModel& m) {
  return m.kept.total - static_cast<int64_t>(m.kept.rows.size());
}

int64_t document_end(const ScreenModel& m) { return m.kept.total + kScrollRows; }

int64_t document_last_top(const ScreenModel& m) { return m.kept.total; }

int64_t document_clamp(const ScreenModel& m, int64_t top) {
  return std::clamp(top, document_first(m), document_last_top(m));
}

ScreenRow document_row(const ScreenModel& m, int64_t n) {
  if (n >= m.kept.total) {
    const ScreenPage& p = live_page(m);
    return p.store[p.order[static_cast<size_t>(n - m.kept.total)]];
  }
  const KeptRow& packed = kept_row(m.kept, n);
  ScreenRow row;
  for (int c = 0; c < kScreenCols; ++c) {
    uint16_t v = packed[c];
    row[c] = Cell{static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>(v >> 8 & 15),
                  static_cast<uint8_t>(v >> 12 & 7), static_cast<uint8_t>(v >> 15)};
  }
  return row;
}

bool row_holds(const ScreenRow& row, std::string_view text) {
  return chars_hold(folded_chars(row), ascii_upper(text));
}

int64_t document_find(const ScreenModel& m, std::string_view text, int64_t from, bool backward) {
  const std::string folded = ascii_upper(text);
  const int64_t first = document_first(m), end = document_end(m);
  if (backward) {
    for (int64_t n = std::min(from, end - 1); n >= first; --n)
      if (document_row_holds(m, n, folded)) return n;
  } else {
    for (int64_t n = std::max(from, first); n < end; ++n)
      if (document_row_holds(m, n, folded)) return n;
  }
  return -1;
}

ScreenRow review_row(const ScreenModel& m, int r) {
  const ReviewView& v = m.review;
  if (r == kScreenRows) return v.status;
  ScreenRow row = document_row(m, document_clamp(m, v.top) + r - 1);
  if (row_holds(row, v.mark))
    for (Cell& c : row) c = reversed(c);
  return row;
}

ScreenRow text_row(std::string_view text, Cell pen) {
  ScreenRow row;
  pen.ch = ' ';
  row.fill(pen);
  for (size_t c = 0; c < text.size() && c < row.size(); ++c)
    row[c].ch = static_cast<uint8_t>(text[c]);
  return row;
}

}  // namespace qv
