#pragma once

// The IBM 3101 display's control set as a pure state machine: one received
// byte in, with the escape state and the tracked cursor, and the action the
// screen must take out. ibm3101.cpp carries the actions out.

#include <cstdint>

namespace qv {

// The cursor position the mode tracks: row 1-25, column 1-80.
struct Ibm3101Cursor {
  int row = 1;
  int col = 1;
};

enum class Ibm3101Action : uint8_t {
  None,
  Write,       // draw the byte at the screen's own cursor
  Place,       // move the screen's cursor to the tracked position, visible
  Clear,       // clear the screen, then place (the tracked cursor is home)
  EraseToEnd,  // blank from the tracked position to the end, then place
  NewRow,      // a line feed on row 25: the screen takes a new row itself
};

// Escape states: 0 normal, 1 after escape, 2 expecting the row of escape Y,
// 3 expecting its column.
inline constexpr int kIbm3101EscapeStates = 4;

// Any escape state and cursor are accepted; out-of-range ones are brought
// into range first.
Ibm3101Action ibm3101_feed(int& escape, Ibm3101Cursor& at, uint8_t c);

}  // namespace qv
