#include "session/reply.h"

#include <algorithm>
#include <string>

#include "core/session_state.h"
#include "devices/ascii.h"
#include "devices/control_chars.h"
#include "devices/devices.h"
#include "devices/screen_model.h"
#include "session/status_line.h"

namespace qv {

namespace {

// A control character shows as the letter 64 higher, bright; the colours
// in force come back after it, whatever they are (on the split-screen
// typing line, the remote's bright and blinking ones).
void show_reply_char(SessionState& s, unsigned char c) {
  if (c >= 32 || c == kEscape) {
    screen_put(s.dev, std::string(1, static_cast<char>(c)));
    return;
  }
  const Cell pen = s.dev.screen.pen;
  set_bright_colours(s);
  screen_put(s.dev, std::string(1, static_cast<char>(c + 64)));
  screen_colour(s.dev, pen.fg | (pen.blink ? 16 : 0), pen.bg);
}

}  // namespace

bool answer_is_yes(SessionState& s) {
  std::string key = wait_for_key(s.dev);
  s.prompt.reply = is_extended(key) ? std::string(1, '\0') : key;
  upper_reply(s);
  return s.prompt.reply == "Y";
}

void put_proceed(SessionState& s) {
  screen_put_line(s.dev, "");
  screen_put_line(s.dev, kProceed);
}

void read_reply(SessionState& s, int limit) {
  s.prompt.reply_limit = std::clamp(limit, 1, 255);
  s.prompt.reply.clear();
  continue_reply(s);
}

void continue_reply(SessionState& s) {
  for (;;) {
    std::string key = wait_for_key(s.dev);
    if (key == std::string(1, kEnter)) return;
    if (key == std::string(1, kBackspace)) {
      if (s.prompt.reply.empty()) {
        beep(s.dev);
      } else {
        erase_char(s);
        s.prompt.reply.pop_back();
      }
      continue;
    }
    if (s.prompt.reply.size() >= static_cast<size_t>(s.prompt.reply_limit)) {
      beep(s.dev);
      continue;
    }
    char c = key[0];
    if (is_extended(key)) {
      if (scan_code_of(key) != scan::kCtrlAt) {
        beep(s.dev);
        continue;
      }
      c = 0;
    }
    show_reply_char(s, static_cast<unsigned char>(c));
    bool substitute = !s.work.cr_substitute.empty() && c == s.work.cr_substitute[0];
    s.prompt.reply += substitute ? kEnter : c;
  }
}

void show_reply_text(SessionState& s, std::string_view text) {
  for (char c : text) show_reply_char(s, static_cast<unsigned char>(c));
}

void upper_reply(SessionState& s) { s.prompt.reply = ascii_upper(s.prompt.reply); }

// Row 25 never scrolls: at its first column nothing lies left of the cursor
// on the row, and stepping back into row 24 would wrap there and scroll rows
// 1-24 (a backspace on the split-screen typing line, say).
void erase_char(SessionState& s) {
  if (cursor_row(s.dev) == kScreenRows && cursor_col(s.dev) == 1) return;
  screen_put(s.dev, "\x1d \x1d");
}

void put_at(SessionState& s, int row, int col, std::string_view text) {
  screen_locate(s.dev, row, col);
  screen_put(s.dev, text);
}

void put_message_line(SessionState& s, std::string_view text) {
  int col = cursor_col(s.dev);
  if (col > 1 && static_cast<size_t>(kScreenCols - col + 1) < text.size()) screen_put(s.dev, "\r");
  screen_put_line(s.dev, text);
}

}  // namespace qv
