#include "terminal/ibm3101.h"

#include <string>

#include "core/places.h"
#include "core/session_state.h"
#include "devices/devices.h"
#include "terminal/ansi_mode.h"
#include "terminal/ibm3101_engine.h"

namespace qv {

namespace {

constexpr int kLastRow = kScreenRows;
// The last cell of row 25 is never written.
constexpr int kLastStatusCol = kScreenCols - 1;

void place(SessionState& s, const Ibm3101Cursor& at) {
  screen_locate(s.dev, at.row, at.col);
  screen_cursor(s.dev, true);
}

// Cell by cell rather than by writing blanks, which would wrap at the end
// of row 24 and scroll the screen.
void erase_to_end(SessionState& s, const Ibm3101Cursor& at) {
  if (at.row == kLastRow) {
    if (at.col <= kLastStatusCol) screen_blank(s.dev, kLastRow, at.col, kLastStatusCol);
    return;
  }
  screen_blank(s.dev, at.row, at.col, kScreenCols);
  for (int r = at.row + 1; r < kLastRow; ++r) screen_blank(s.dev, r, 1, kScreenCols);
  screen_blank(s.dev, kLastRow, 1, kLastStatusCol);
}

void carry_out(SessionState& s, Ibm3101Action action, const Ibm3101Cursor& at) {
  switch (action) {
    case Ibm3101Action::None:
    case Ibm3101Action::Write: return;
    case Ibm3101Action::Place: break;
    case Ibm3101Action::Clear: screen_clear(s.dev); break;
    case Ibm3101Action::EraseToEnd: erase_to_end(s, at); break;
    case Ibm3101Action::NewRow: screen_put(s.dev, "\n"); return;
  }
  place(s, at);
}

}  // namespace

// Printable characters are drawn in runs, as the normal display draws them.
void ibm3101_receive(SessionState& s, std::string_view block) {
  PlaceScope scope(s.dev, place::kLoopScreen);
  Ibm3101Cursor at{s.prompt.saved_row, s.prompt.saved_col};
  size_t run = 0;  // start of the characters not yet drawn
  for (size_t i = 0; i < block.size(); ++i) {
    Ibm3101Action action = ibm3101_feed(s.ibm3101.escape, at, static_cast<uint8_t>(block[i]));
    if (action == Ibm3101Action::Write) continue;
    if (i > run) screen_put(s.dev, block.substr(run, i - run));
    run = i + 1;
    carry_out(s, action, at);
  }
  if (block.size() > run) screen_put(s.dev, block.substr(run));
  s.prompt.saved_row = at.row;
  s.prompt.saved_col = at.col;
}

Next ibm3101_toggle(SessionState& s) {
  if (s.ibm3101.on) {
    s.ibm3101.on = false;
    screen_put_line(s.dev, "===I.B.M. 3101 Operation Off");
    beep(s.dev);
  } else {
    ansi_leave(s);
    s.ibm3101.on = true;
    beep(s.dev);
    screen_put_line(s.dev, "===I.B.M. 3101 Operation On");
    // In split-screen mode the pair is where received text goes on, as after
    // any other command's words; the mode keeps it from then on.
    if (s.split.on) {
      s.prompt.saved_row = cursor_row(s.dev);
      s.prompt.saved_col = cursor_col(s.dev);
    }
  }
  return go(Step::LoopTop);
}

}  // namespace qv
