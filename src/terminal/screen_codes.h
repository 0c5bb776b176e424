#pragma once

#include <string>

namespace qv {

struct SessionState;

// The sequence kept while collecting is bounded: text after an escape
// character is swallowed until a final character arrives, however long, but
// only the escape character and the latest characters are kept.
inline constexpr size_t kMaxSequence = 255;

struct ScreenCodeState {
  bool collecting = false;
  std::string sequence;  // the escape character first
  int bright = 0;        // 0 or 8
  int blink = 0;         // 0 or 16
  int reset_foreground = 7;
  int reset_background = 0;
};

// Start-up: the reset colours are the colours now in force.
void reset_screen_codes(SessionState& s);
// Acts on a completed sequence; position is the final character's place in
// "f", "m", "J", 14, "]", "|", "[" (1-7).
void screen_code(SessionState& s, int position);

}  // namespace qv
