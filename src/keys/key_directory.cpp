#include "keys/key_directory.h"

#include <string>
#include <string_view>

#include "core/channels.h"
#include "core/places.h"
#include "core/session_state.h"
#include "devices/ascii.h"
#include "devices/devices.h"
#include "keys/key_pages.h"
#include "session/channels.h"
#include "session/reply.h"
#include "session/status_line.h"

namespace qv {

namespace {

constexpr int kBoxCol = 39;
constexpr int kBoxWidth = 40;
constexpr int kShownChars = 33;
constexpr int kPages = 4;

constexpr char kTopLeft = '\xD5', kTopRight = '\xB8', kSide = '\xB3', kRule = '\xCD';
constexpr char kDividerLeft = '\xC6', kDividerRight = '\xB5';
constexpr char kBottomLeft = '\xD4', kBottomRight = '\xBE';

std::string rule(char left, char right) { return left + std::string(kBoxWidth - 2, kRule) + right; }

// The first 33 characters of a key string, as the user typed them: a
// carriage return as the C/R substitute, other control codes as bright
// letters. A substitute that is itself a control code (a return, say) shows
// as its letter too: written as it is, it would move the cursor out of the
// box or clear the screen.
void show_key_text(SessionState& s, std::string_view text) {
  text = text.substr(0, kShownChars);
  for (char c : text) {
    if (c == '\r' && !s.work.cr_substitute.empty()) c = s.work.cr_substitute[0];
    auto code = static_cast<unsigned char>(c);
    if (code > 31) {
      screen_put(s.dev, std::string_view(&c, 1));
    } else {
      set_bright_colours(s);
      screen_put(s.dev, std::string(1, static_cast<char>(code + 64)));
      set_normal_colours(s);
    }
  }
  screen_put(s.dev, std::string(kShownChars - text.size(), ' '));
}

void draw_key_row(SessionState& s, int k) {
  int n = key_number(s.key_directory.page, k);
  screen_locate(s.dev, 4 + k, kBoxCol);
  screen_put(s.dev, std::string(1, kSide) + (k < 10 ? " " : "") + std::to_string(k) + " = ");
  show_key_text(s, s.function_keys.keys[static_cast<size_t>(n)]);
  screen_put(s.dev, std::string(1, kSide) + "  ");
}

// Rows 1-15: the heading, the group and the page's ten keys.
void draw_page(SessionState& s) {
  const std::string side(1, kSide);
  screen_cursor(s.dev, false);
  set_normal_colours(s);
  put_at(s, 1, kBoxCol, rule(kTopLeft, kTopRight));
  put_at(s, 2, kBoxCol, side + "     ===FUNCTION KEY DIRECTORY===     " + side);
  put_at(s, 3, kBoxCol, side + std::string(15, ' '));
  set_bright_colours(s);
  screen_put(s.dev, group_label(s.key_directory.page));
  set_normal_colours(s);
  screen_put(s.dev, " F1-10" + std::string(13, ' ') + side);
  put_at(s, 4, kBoxCol, side);
  set_reversed_colours(s);
  screen_put(s.dev, "F-   Input String" + std::string(21, ' '));
  set_normal_colours(s);
  screen_put(s.dev, side);
  for (int k = 1; k <= 10; ++k) draw_key_row(s, k);
  put_at(s, 15, kBoxCol, rule(kDividerLeft, kDividerRight));
  screen_cursor(s.dev, true);
}

void wait_for_choice_prompt(SessionState& s) {
  put_at(
      s, 16, 40,
      "Press:  R to revise " + std::string(group_label(s.key_directory.page)) + "-F assignments");
  put_at(s, 17, 44, "F / B to page through directory");
  put_at(s, 18, 48, "X to exit to terminal");
}

enum class Choice { ShowPage, Leave };

Choice choose(SessionState& s) {
  int& page = s.key_directory.page;
  for (;;) {
    screen_locate(s.dev, 16, 46);
    screen_cursor(s.dev, true);
    std::string key = wait_for_key(s.dev);
    char c = is_extended(key) ? '\0' : ascii_upper(key[0]);
    switch (c) {
      case 'R': return revise_key(s) == AfterRevision::Leave ? Choice::Leave : Choice::ShowPage;
      case 'X': return Choice::Leave;
      case 'F': page = page % kPages + 1; return Choice::ShowPage;
      case 'B': page = (page + kPages - 2) % kPages + 1; return Choice::ShowPage;
      default: beep(s.dev);
    }
  }
}

// Channel 2 goes back to the capture.
void leave(SessionState& s, int row, int col) {
  {
    PlaceScope at(s.dev, place::kKeyRevise);
    file_close(s.dev, kKeyFileChannel);
  }
  resume_capture(s);
  clear_box_bottom(s);
  put_at(s, 16, 40, kProceed);
  screen_locate(s.dev, row, col);
}

}  // namespace

// The blanks right of the box stop at column 80: one more would wrap into
// column 1 of the row below and rub out terminal text there.
void clear_box_bottom(SessionState& s) {
  const std::string side(1, kSide);
  set_normal_colours(s);
  for (int row = 16; row <= 18; ++row)
    put_at(s, row, kBoxCol, side + std::string(kBoxWidth - 2, ' ') + side + "  ");
  put_at(s, 19, kBoxCol, rule(kBottomLeft, kBottomRight) + "  ");
}

Next key_directory(SessionState& s) {
  const int row = cursor_row(s.dev);
  const int col = cursor_col(s.dev);
  beep(s.dev);
  if (s.key_directory.page == 0) s.key_directory.page = 1;
  do {
    draw_page(s);
    clear_box_bottom(s);
    wait_for_choice_prompt(s);
  } while (choose(s) == Choice::ShowPage);
  leave(s, row, col);
  return go(Step::LoopTop);
}

}  // namespace qv
