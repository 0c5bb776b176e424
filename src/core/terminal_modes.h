#pragma once

#include <cstddef>
#include <string>

namespace qv {

// The sequence kept while collecting is bounded: text after an escape
// character is swallowed until a final character arrives, however long; a
// sequence that outgrows the limit is no longer kept and does nothing when
// its final character comes.
inline constexpr size_t kMaxSequence = 255;

struct ScreenCodeState {
  bool collecting = false;
  std::string sequence;   // the escape character first
  bool overlong = false;  // the sequence outgrew kMaxSequence and is dropped
  // The opening of the line the sequence came on: one left unfinished on a
  // line since opened again has ended with it.
  int line_openings = 0;
  int bright = 0;  // 0 or 8
  int blink = 0;   // 0 or 16
  int reset_foreground = 7;
  int reset_background = 0;
};

struct SplitLine {
  bool on = false;
  std::string line;  // typed since the last Enter or Escape, not yet sent
  int column = 1;    // where the next typed character shows on row 25
};

struct Ibm3101State {
  bool on = false;
  // 0 normal, 1 after escape, 2 and 3 the row and column of escape Y; kept
  // across blocks and through switching the mode off and on.
  int escape = 0;
};

}  // namespace qv
