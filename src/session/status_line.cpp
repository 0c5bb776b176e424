#include "session/status_line.h"

#include <algorithm>
#include <string>

#include "core/session_state.h"
#include "devices/control_chars.h"
#include "devices/devices.h"

namespace qv {

namespace {

constexpr int kStatusWidth = 78;
constexpr int kCells = 10;
constexpr int kCellWidth = 8;
constexpr int kCellText = 7;

// A string's character in the strip: a return as the substitute, other
// control codes bright on the strip's colour. A substitute that is itself a
// control code shows as its letter too: written as it is, it would move the
// cursor or clear the screen.
void draw_strip_char(SessionState& s, char c) {
  if (c == kReturn && !s.work.cr_substitute.empty()) c = s.work.cr_substitute[0];
  auto code = static_cast<unsigned char>(c);
  if (code >= 32) {
    screen_put(s.dev, std::string_view(&c, 1));
  } else {
    screen_colour(s.dev, s.work.highlight, s.work.foreground & 7);
    screen_put(s.dev, std::string(1, static_cast<char>(code + 64)));
    set_reversed_colours(s);
  }
}

}  // namespace

void set_normal_colours(SessionState& s) {
  screen_colour(s.dev, s.work.foreground, s.work.background);
}
// The background takes only the eight base colours.
void set_reversed_colours(SessionState& s) {
  screen_colour(s.dev, s.work.background, s.work.foreground & 7);
}
void set_bright_colours(SessionState& s) {
  screen_colour(s.dev, s.work.highlight, s.work.background);
}

void show_status(SessionState& s, std::string_view text) {
  s.prompt.saved_row = cursor_row(s.dev);
  s.prompt.saved_col = cursor_col(s.dev);
  screen_locate(s.dev, 25, 1);
  set_bright_colours(s);
  screen_put(s.dev, "\x10");
  set_reversed_colours(s);
  std::string field(text.substr(0, kStatusWidth));
  field.resize(kStatusWidth, ' ');
  screen_put(s.dev, field);
  set_normal_colours(s);
  screen_locate(s.dev, s.prompt.saved_row, s.prompt.saved_col);
}

void restore_status(SessionState& s) {
  s.prompt.saved_row = cursor_row(s.dev);
  s.prompt.saved_col = cursor_col(s.dev);
  bool any = std::any_of(s.term.alt_strings.begin(), s.term.alt_strings.end(),
                         [](const std::string& text) { return !text.empty(); });
  if (!any) {
    draw_help_line(s);
    return;
  }
  screen_cursor(s.dev, true);
  draw_alt_strip(s);
  screen_locate(s.dev, s.prompt.saved_row, s.prompt.saved_col);
}

void draw_help_line(SessionState& s) {
  screen_locate(s.dev, 25, 1);
  if (s.work.help_line_on) {
    screen_put(s.dev, " ");
    set_reversed_colours(s);
    screen_put(s.dev, kHelpLine);
    set_normal_colours(s);
  } else {
    screen_put(s.dev, std::string(79, ' '));
  }
  screen_locate(s.dev, s.prompt.saved_row, s.prompt.saved_col);
}

// Column 80 of row 25 is never written: the screen would scroll.
void draw_alt_strip(SessionState& s) {
  for (int i = 1; i <= kCells; ++i) {
    screen_locate(s.dev, 25, kCellWidth * (i - 1) + 1);
    screen_put(s.dev, std::string(1, static_cast<char>('0' + i % 10)));
    set_reversed_colours(s);
    const std::string& text = s.term.alt_strings[static_cast<size_t>(i - 1)];
    for (size_t p = 0; p < kCellText; ++p) {
      if (cursor_col(s.dev) == 80) break;
      if (p < text.size())
        draw_strip_char(s, text[p]);
      else
        screen_put(s.dev, " ");
    }
    set_normal_colours(s);
  }
}

void show_alert(SessionState& s, std::string_view text) {
  set_bright_colours(s);
  screen_put(s.dev, "<<" + std::string(text) + ">>");
  set_normal_colours(s);
}

}  // namespace qv
