#include "settings/defaults_editor.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "core/places.h"
#include "core/session_state.h"
#include "devices/ascii.h"
#include "devices/control_chars.h"
#include "devices/devices.h"
#include "session/channels.h"
#include "session/line_settings.h"
#include "session/recover.h"
#include "session/reply.h"
#include "session/status_line.h"
#include "settings/settings.h"

namespace qv {

namespace {

constexpr int kKeysRow = 21;
constexpr int kMessageRow = 22;
constexpr int kRowWidth = 79;
constexpr std::string_view kEnterSymbol = "\x11\xc4\xd9";

// Where entry n sits on the screen and what its reply may hold.
struct EntryField {
  int row;
  int label_col;
  int value_col;
  int width;     // columns a value is shown in; a longer one is cut
  int last_col;  // the blanks after a value reach this far
  int reply_limit;
};

// The blanks run to the end of the field's half of the row, not just over
// the longest value: the echo of a reply typed after a long value reaches
// beyond it and must go when the values are shown again. The labels of the
// right half, which the left half's echo may touch, are drawn after it. The
// right half's echo reaches column 80 (16 characters after a value of 16),
// and its rows 5-18 can take a blank there without scrolling.
EntryField field_of(int n) {
  if (n <= 14) return {n + 4, 1, 17, 12, 31, 4};
  if (n == 15) return {n + 4, 1, 17, 30, kRowWidth, 4};
  return {n - 11, 32, 48, 30, kRowWidth + 1, 16};
}

// Control characters show as the letter 64 higher in the bright colours, as
// in a typed reply: written as they are, a carriage return or a form feed
// would move the cursor off the entry or clear the screen.
void put_shown(SessionState& s, std::string_view text) {
  size_t plain = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c >= 32) continue;
    screen_put(s.dev, text.substr(plain, i - plain));
    set_bright_colours(s);
    screen_put(s.dev, std::string(1, static_cast<char>(c + 64)));
    set_normal_colours(s);
    plain = i + 1;
  }
  screen_put(s.dev, text.substr(plain));
}

// The value as the editor shows it; returns the columns it took.
int put_value(SessionState& s, const EntryField& f, std::string_view value) {
  if (value.empty()) {
    screen_put(s.dev, "''");
    return 2;
  }
  if (value == std::string_view("\0", 1)) {
    screen_put(s.dev, "0");
    return 1;
  }
  std::string_view shown = value.substr(0, static_cast<unsigned char>(value[0]) < 32 ? 1 : f.width);
  put_shown(s, shown);
  return static_cast<int>(shown.size());
}

void show_entry(SessionState& s, int n) {
  const EntryField f = field_of(n);
  const SettingEntry& e = s.settings.entry[n];
  screen_locate(s.dev, f.row, f.label_col);
  put_shown(s, std::string_view(e.label).substr(0, f.value_col - f.label_col));
  screen_locate(s.dev, f.row, f.value_col);
  int shown = put_value(s, f, e.value);
  screen_put(s.dev, std::string(static_cast<size_t>(f.last_col - f.value_col - shown + 1), ' '));
}

void show_entries(SessionState& s) {
  screen_cursor(s.dev, false);
  for (int n = 1; n <= kSettingCount; ++n) show_entry(s, n);
  screen_cursor(s.dev, true);
}

void show_heading(SessionState& s) {
  screen_clear(s.dev);
  beep(s.dev);
  screen_put_line(s.dev, "===SET NEW DEFAULTS===");
  screen_put_line(s.dev, "");
  set_reversed_colours(s);
  screen_put(s.dev, " Present program defaults:" + std::string(53, ' '));
  set_normal_colours(s);
}

void clear_row(SessionState& s, int row) {
  screen_locate(s.dev, row, 1);
  screen_put(s.dev, std::string(kRowWidth, ' '));
  screen_locate(s.dev, row, 1);
}

void show_entry_keys(SessionState& s) {
  screen_locate(s.dev, kKeysRow, 1);
  set_reversed_colours(s);
  std::string keys = " Enter ";
  keys.append(kEnterSymbol).append(" to leave unchanged - <space>").append(kEnterSymbol);
  keys.append(" for 'null' value - <ESC>").append(kEnterSymbol).append(" to quit ");
  screen_put_line(s.dev, keys);
  set_normal_colours(s);
  screen_put(s.dev, "*** Enter new values");
}

// One column after the value as shown; after the two apostrophes of an
// empty one.
int reply_col(const EntryField& f, std::string_view value) {
  if (value.empty()) return f.value_col + 3;
  return f.value_col + std::min(static_cast<int>(value.size()), f.width) + 1;
}

// The reply for entry n into its scratch value; false when it was Escape,
// which ends the entry of values.
bool enter_value(SessionState& s, int n, std::string& value) {
  const EntryField f = field_of(n);
  screen_locate(s.dev, f.row, reply_col(f, s.settings.entry[n].value));
  read_reply(s, f.reply_limit);
  const std::string& reply = s.prompt.reply;
  if (reply == std::string_view(&kEscape, 1)) {
    erase_char(s);
    erase_char(s);
    return false;
  }
  if (reply == " ") {
    value.clear();
  } else if (!reply.empty()) {
    value = reply;
  }
  return true;
}

// The answer to a y/n question, upper-cased. A key that would move the
// cursor or clear the screen is taken but not shown.
char answer_key(SessionState& s) {
  std::string key = wait_for_key(s.dev);
  if (is_extended(key)) return 0;
  if (static_cast<unsigned char>(key[0]) >= 32) screen_put(s.dev, key);
  return ascii_upper(key[0]);
}

bool new_values_ok(SessionState& s) {
  clear_row(s, kMessageRow);
  screen_put(s.dev, "*** New values ok (y/n)?");
  char key = answer_key(s);
  screen_put_line(s.dev, "");
  if (key != 'N') return true;
  clear_row(s, kMessageRow);
  clear_row(s, kKeysRow);
  screen_put_line(s.dev, "(default routine cancelled)");
  return false;
}

void make_permanent_or_not(SessionState& s) {
  clear_row(s, kMessageRow);
  screen_put(s.dev, "*** Make these changes permanent (y/n)?");
  char key = answer_key(s);
  screen_put(s.dev, " ...wait");
  if (key == 'Y') {
    bool saved = run_recovering(s, Step::EditorDisplay, [&] {
      PlaceScope at(s.dev, place::kEditorSave);
      save_settings(s);
    });
    // The file was written on the capture's channel.
    resume_capture(s);
    // Not saved (the recovery has said why): the changes still hold for the
    // run, and the line is reopened with them as after a save.
    if (!saved) parse_settings(s);
  } else {
    parse_settings(s);
  }
}

// The values typed in, taken into the settings and applied; false when the
// user cancelled them.
bool take_new_values(SessionState& s) {
  std::array<std::string, kSettingCount + 1> scratch;
  for (int n = 1; n <= kSettingCount; ++n) scratch[n] = s.settings.entry[n].value;
  show_entry_keys(s);
  for (int n = 1; n <= kSettingCount; ++n) {
    if (!enter_value(s, n, scratch[n])) break;
  }
  if (!new_values_ok(s)) return false;
  for (int n = 1; n <= kSettingCount; ++n) s.settings.entry[n].value = scratch[n];
  make_permanent_or_not(s);
  return true;
}

// False when the port refused the new parameters: the recovery has said so,
// and the values are asked for again.
bool reopen_with_defaults(SessionState& s) {
  return run_recovering(s, Step::EditorDisplay, [&] {
    reset_line_settings(s);
    PlaceScope at(s.dev, place::kEditorLineReopen);
    reopen_line(s);
  });
}

Next back_to_terminal(SessionState& s) {
  set_normal_colours(s);
  screen_put_line(s.dev, kProceed);
  restore_status(s);
  return go(Step::LoopTop);
}

}  // namespace

// The values shown, asked for and taken, then the line reopened with them;
// values the port refuses are shown and asked for again.
Next defaults_editor(SessionState& s) {
  show_heading(s);
  for (;;) {
    show_entries(s);
    if (!take_new_values(s)) return back_to_terminal(s);
    show_entries(s);
    if (reopen_with_defaults(s)) break;
  }
  clear_row(s, kMessageRow);
  clear_row(s, kKeysRow);
  return back_to_terminal(s);
}

}  // namespace qv
