#include "terminal/split_screen.h"

#include <string>

#include "core/session_state.h"
#include "devices/control_chars.h"
#include "devices/devices.h"
#include "session/reply.h"

namespace qv {

namespace {

constexpr int kTypingRow = 25;
// Column 80 of row 25 is never written: a character there would wrap and
// scroll the received text.
constexpr int kLastTypingColumn = 79;

void store_cursor(SessionState& s) {
  s.prompt.saved_row = cursor_row(s.dev);
  s.prompt.saved_col = cursor_col(s.dev);
}

void to_typing_line(SessionState& s, int column, bool visible) {
  screen_locate(s.dev, kTypingRow, column);
  screen_cursor(s.dev, visible);
}

void blank_typing_line(SessionState& s) {
  to_typing_line(s, 1, false);
  screen_put(s.dev, std::string(kLastTypingColumn, ' '));
}

bool is_single(std::string_view text, char c) { return text.size() == 1 && text[0] == c; }

void split_off(SessionState& s) {
  s.split.on = false;
  s.split.line.clear();
  screen_locate(s.dev, s.prompt.saved_row, s.prompt.saved_col);
  screen_cursor(s.dev, true);
  screen_put(s.dev, "\r\r");
  screen_put_line(s.dev, "===Split Screen Operation Off");
  beep(s.dev);
  screen_put(s.dev, "\r");
  store_cursor(s);
  blank_typing_line(s);
  screen_put(s.dev, "\r");
  screen_locate(s.dev, s.prompt.saved_row, s.prompt.saved_col);
  screen_cursor(s.dev, true);
}

// Row 25 keeps what it shows (the help line) until typing covers it.
void split_on(SessionState& s) {
  s.split.on = true;
  beep(s.dev);
  screen_put(s.dev, "\r");
  screen_put_line(s.dev, "===Split Screen Operation On");
  store_cursor(s);
  to_typing_line(s, 1, true);
}

}  // namespace

Next split_toggle(SessionState& s) {
  if (s.split.on)
    split_off(s);
  else
    split_on(s);
  return go(Step::LoopTop);
}

// A key string (a function key, an Alt-digit key) is one typed event: it
// moves the column by one, and only Enter typed alone sends the line.
std::optional<std::string> split_key(SessionState& s, std::string_view text) {
  SplitLine& split = s.split;
  if (is_single(text, kEnter)) {
    std::string out = std::move(split.line) + "\r";
    split.line.clear();
    blank_typing_line(s);
    // The blanks leave the cursor hidden at the end of the row; the next
    // line is typed from its start.
    to_typing_line(s, 1, true);
    return out;
  }
  if (is_single(text, kEscape)) {
    split.line.clear();
    blank_typing_line(s);
    split.column = 1;
    to_typing_line(s, 1, true);
    return std::nullopt;
  }
  if (is_single(text, kBackspace)) {
    if (split.column > 1) {
      if (!split.line.empty()) split.line.pop_back();
      --split.column;
      erase_char(s);
      to_typing_line(s, split.column, true);
    }
    return std::nullopt;
  }
  // An unset function key types nothing, so it moves nothing either.
  if (text.empty()) return std::nullopt;
  to_typing_line(s, split.column, true);
  // Row 25 shows what fits before its last column, control codes as the
  // editor shows them: a key string running past the end, or holding a
  // carriage return, would otherwise take a new row and scroll the received
  // text, and a form feed would clear it. The line keeps the text whole.
  show_reply_text(s, text.substr(0, static_cast<size_t>(kLastTypingColumn + 1 - split.column)));
  split.line += text;
  if (++split.column > kLastTypingColumn) split.column = 1;
  return std::nullopt;
}

void split_after_received(SessionState& s) {
  store_cursor(s);
  to_typing_line(s, s.split.column, true);
}

void split_back_to_typing(SessionState& s) {
  if (s.ibm3101.on) return;  // there the pair is the tracked cursor
  if (cursor_row(s.dev) == kTypingRow) return;
  store_cursor(s);
  to_typing_line(s, s.split.column, true);
}

}  // namespace qv
