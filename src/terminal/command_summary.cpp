/*
 * Paints a framed list of key commands over the right half of the screen, then goes back to the
 * terminal loop. A fixed table supplies the text, one helper makes the entries fit the frame, and
 * another positions and writes each row. Rows must go out from top to bottom, since the scroll
 * near the end moves everything drawn before it.
 */
#include "terminal/command_summary.h"

#include <array>
#include <string>
#include <string_view>

#include "core/session_state.h"
#include "devices/devices.h"

namespace qv {

namespace {

// The count is tied to the layout: entry 0 goes on row 4 and entry 20 on row 24, whose line end
// causes the one scroll. A further entry would land on row 25.
constexpr std::array<std::string_view, 21> kSummaryEntries = {
    "PrtSc =  print screen contents",
    " ^PrtSc =  contin. printout (or ^PgUp)",
    "  Alt-R =  Receive a file  (or PgDn)",
    "         (Display avail. disk space)",
    "  Alt-T =  Transmit a file  (or PgUp)",
    " transmit: pacing '=p'  binary '=b'",
    "tran/recv: XMODEM '=x'",
    " ALT-I = IBM 3101 Mode",
    "  Alt-V =  View file   Alt-Y = delete",
    "  Alt-D =  Dialing directory",
    "  Alt-Q =  redial last number",
    "  Alt-K =  set/clear Func keys (Alt-J)",
    "  Alt-=    set/clear temp Alt keys",
    " Alt-E = Echo toggle  Alt-M = Message",
    " Alt-S = Screendump   Alt-C = Clearsc",
    "  Alt-P =  communications Parameters",
    "  Alt-F =  set program deFaults",
    "  Alt-L =  change Logged drive",
    "  Alt-W =  set margin Width alarm",
    "  Alt-Z =  elapsed time/current call",
    "  Alt-X =  eXit to DOS",
};

constexpr int kBoxColumn = 39;
constexpr size_t kInside = 38;
// Written without padding, so it must stay exactly 38 characters or the right bar moves out of
// line.
constexpr std::string_view kTitle = "  ===QUORVIN III  COMMAND SUMMARY===  ";
constexpr char kBar = '\xb3';
constexpr char kShiftArrow = '\x18';

std::string times(size_t n, char c) { return std::string(n, c); }

std::string padded(std::string_view text, size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

void row_at(SessionState& s, int row, const std::string& cells, bool line_end) {
  screen_locate(s.dev, row, kBoxColumn);
  screen_put(s.dev, cells);
  if (line_end) screen_put(s.dev, "\r");
}

}  // namespace

// Drawn with line ends, row after row: the one after row 24 scrolls the box
// and the text beside it up by one, so the top border leaves the screen and
// the bottom border, drawn last, takes row 24 without a scroll of its own.
Next command_summary(SessionState& s) {
  row_at(s, 1, "\xd5" + times(kInside, '\xcd') + "\xb8", true);
  row_at(s, 2, kBar + std::string(kTitle) + kBar, true);
  row_at(s, 3, "\xc3" + times(kInside, '\xc4') + "\xb4", true);
  // The blank and the arrow take two of the 38 inside cells, which leaves 36 for the text.
  row_at(s, 4, std::string{kBar, ' ', kShiftArrow} + padded(kSummaryEntries[0], 36) + kBar, true);
  for (size_t i = 1; i < kSummaryEntries.size(); ++i) {
    row_at(s, static_cast<int>(4 + i), kBar + padded(kSummaryEntries[i], kInside) + kBar, true);
  }
  row_at(s, 24, "\xc0" + times(kInside, '\xcd') + "\xd9", false);
  screen_locate(s.dev, s.prompt.saved_row, s.prompt.saved_col);
  return go(Step::LoopTop);
}

}  // namespace qv
