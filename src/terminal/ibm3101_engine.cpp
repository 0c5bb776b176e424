/*
 * Turns received bytes, one at a time, into a tracked cursor position and an action, without
 * touching the screen itself. The caller holds the escape state and the cursor between calls, so a
 * sequence may be split across blocks. An escape diverts the bytes after it until its sequence
 * ends.
 */
#include "terminal/ibm3101_engine.h"

#include <algorithm>

#include "devices/screen_model.h"

namespace qv {

namespace {

constexpr uint8_t kEsc = 27;
constexpr uint8_t kCoordinateBase = 31;  // the blank (32) is row or column 1

using A = Ibm3101Action;

void next_row(Ibm3101Cursor& at) { at.row = std::min(at.row + 1, kScreenRows); }

void advance(Ibm3101Cursor& at) {
  if (++at.col > kScreenCols) {
    at.col = 1;
    next_row(at);
  }
}

void back_up(Ibm3101Cursor& at) {
  if (--at.col < 1) {
    at.col = kScreenCols;
    at.row = std::max(at.row - 1, 1);
  }
}

// With last at 25, '8' (56) gives row 25, while '9' (57) gives 26, which is out of range and
// becomes 1.
int coordinate(uint8_t c, int last) {
  int value = c - kCoordinateBase;
  return value >= 1 && value <= last ? value : 1;
}

A after_escape(int& escape, Ibm3101Cursor& at, uint8_t c) {
  // Cleared first, so an unknown letter ends the sequence and is swallowed instead of drawn.
  escape = 0;
  switch (c) {
    case 'Y': escape = 2; return A::None;
    case 'A': at.row = std::max(at.row - 1, 1); return A::Place;
    case 'B': next_row(at); return A::Place;
    case 'C': advance(at); return A::Place;
    case 'D': back_up(at); return A::Place;
    case 'J': return A::EraseToEnd;
    default: return A::None;
  }
}

A control(int& escape, Ibm3101Cursor& at, uint8_t c) {
  switch (c) {
    case 5: at.col = 1; return A::Place;
    case 10:
    case 22:
      if (at.row < kScreenRows) {
        ++at.row;
        return A::Place;
      }
      return A::NewRow;
    case 8:
      // Stops at the left edge, unlike escape D, which goes on to column 80 of the row above.
      if (at.col <= 1) return A::None;
      --at.col;
      return A::Place;
    case 28:
      if (at.col >= kScreenCols) return A::None;
      ++at.col;
      return A::Place;
    case 30: at = {1, 1}; return A::Place;
    case 12: at = {1, 1}; return A::Clear;
    case kEsc: escape = 1; return A::None;
    default: return A::None;
  }
}

}  // namespace

Ibm3101Action ibm3101_feed(int& escape, Ibm3101Cursor& at, uint8_t c) {
  at.row = std::clamp(at.row, 1, kScreenRows);
  at.col = std::clamp(at.col, 1, kScreenCols);
  switch (escape) {
    case 1: return after_escape(escape, at, c);
    case 2:
      at.row = coordinate(c, kScreenRows);
      escape = 3;
      return A::None;
    case 3:
      at.col = coordinate(c, kScreenCols);
      escape = 0;
      return A::Place;
    default: break;
  }
  escape = 0;
  if (c >= ' ') {
    // The tracked cursor runs ahead of the screen's here: the caller gathers Write bytes and draws
    // them before it carries out another action.
    advance(at);
    return A::Write;
  }
  return control(escape, at, c);
}

}  // namespace qv
