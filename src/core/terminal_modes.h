#pragma once

#include <cstddef>
#include <cstdint>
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

// The review of the rows that scrolled away (Alt-B). Whether it is shown,
// and from which row, is the screen model's (ReviewView); this is what the
// keys of the review keep between them.
struct ReviewState {
  std::string search;     // the text looked for last; its rows are highlighted
  int64_t found = -1;     // the document row the last search landed on
  bool typing = false;    // a text to look for is being typed on row 25
  bool backward = false;  // which way the search being typed goes
  std::string typed;
  std::string note;  // said on row 25 until the next key ("not found")
};

struct Ibm3101State {
  bool on = false;
  // 0 normal, 1 after escape, 2 and 3 the row and column of escape Y; kept
  // across blocks and through switching the mode off and on.
  int escape = 0;
};

}  // namespace qv
