#include <optional>
#include <string>
#include <string_view>

#include "core/channels.h"
#include "core/places.h"
#include "core/session_state.h"
#include "devices/ascii.h"
#include "devices/devices.h"
#include "devices/numeric_text.h"
#include "keys/key_directory.h"
#include "keys/key_file.h"
#include "keys/key_pages.h"
#include "session/reply.h"
#include "session/status_line.h"

namespace qv {

namespace {

constexpr std::string_view kEnterSymbol = "\x11\xC4\xD9";
constexpr int kMaxKeyText = kKeyTextWidth;

struct ChosenKey {
  int number;         // 1-40
  std::string title;  // "Func-F 1", " Alt-F 3", ...
};

// F1-F10 stand for the keys of the page's group; the shifted keys for
// their own, whatever the page.
std::optional<ChosenKey> key_for_scan(int page, int scan) {
  auto titled = [](int number, std::string_view label, int k) {
    return ChosenKey{number, std::string(label) + "-F" + number_text(k)};
  };
  if (scan >= scan::kF1 && scan <= scan::kF10)
    return titled(10 * page + scan - scan::kF10, group_label(page), scan - scan::kF1 + 1);
  if (scan >= scan::kAltF1 && scan <= scan::kAltF10)
    return titled(scan - 93, " Alt", scan - scan::kAltF1 + 1);
  if (scan >= scan::kShiftF1 && scan <= scan::kShiftF10)
    return titled(scan - 63, "Shft", scan - scan::kShiftF1 + 1);
  if (scan >= scan::kCtrlF1 && scan <= scan::kCtrlF10)
    return titled(scan - 63, "Ctrl", scan - scan::kCtrlF1 + 1);
  return std::nullopt;
}

// Nothing: X, back to the terminal.
std::optional<ChosenKey> ask_for_key(SessionState& s) {
  put_at(s, 16, 40, "Press Func. key to revise:");
  put_at(s, 18, 43, "or X to exit to terminal");
  for (;;) {
    screen_locate(s.dev, 16, 66);
    std::string key = wait_for_key(s.dev);
    if (!is_extended(key)) {
      if (ascii_upper(key[0]) == 'X') return std::nullopt;
    } else if (auto chosen = key_for_scan(s.key_directory.page, scan_code_of(key))) {
      return chosen;
    }
    beep(s.dev);
  }
}

// Rows 15-24 blank, row 15 as given; row 24 stops at column 79 so that the
// screen does not scroll.
void blank_lower_rows(SessionState& s, const std::string& row15) {
  screen_cursor(s.dev, false);
  put_at(s, 15, 1, row15);
  for (int row = 16; row <= 23; ++row) put_at(s, row, 1, std::string(80, ' '));
  put_at(s, 24, 1, std::string(79, ' '));
  screen_cursor(s.dev, true);
}

void ask_for_text(SessionState& s, const ChosenKey& key) {
  set_normal_colours(s);
  blank_lower_rows(s, std::string(80, '\xCD'));
  put_at(s, 16, 1, "New input string for " + key.title + ":");
  put_at(s, 20, 1, std::string(80, '\xC4'));
  // The substitute shows as a typed reply does: a control code as its letter.
  put_at(s, 21, 1, "Use ");
  show_reply_text(s, s.work.cr_substitute.substr(0, 1));
  screen_put(s.dev, " as substitute for carriage returns");
  put_at(s, 22, 8, std::string(kEnterSymbol) + " to leave key unchanged");
  put_at(s, 23, 1, "<space>" + std::string(kEnterSymbol) + " to clear key");
  put_at(s, 17, 1, "\x10");
  read_reply(s, kMaxKeyText);
}

// Enter alone keeps the key and writes nothing: a damaged record of it
// keeps what it holds, for whoever mends the file. The table changes only
// once the file has.
void store_reply(SessionState& s, int number) {
  std::string& key = s.function_keys.keys[static_cast<size_t>(number)];
  const std::string& reply = s.prompt.reply;
  if (reply.empty()) return;
  std::string text = reply == " " ? std::string() : reply;
  {
    PlaceScope at(s.dev, place::kKeyRevise);
    record_put(s.dev, kKeyFileChannel, number + 1, key_record(text));
  }
  key = std::move(text);
}

}  // namespace

AfterRevision revise_key(SessionState& s) {
  clear_box_bottom(s);
  {
    PlaceScope at(s.dev, place::kKeyRevise);
    file_close(s.dev, kKeyFileChannel);
    open_key_file(s);
  }
  std::optional<ChosenKey> key = ask_for_key(s);
  if (!key) return AfterRevision::Leave;
  {
    // The key's record is read before the question, so that a file that
    // cannot give it fails before the user types.
    PlaceScope at(s.dev, place::kKeyRevise);
    record_get(s.dev, kKeyFileChannel, key->number + 1);
  }
  ask_for_text(s, *key);
  store_reply(s, key->number);
  blank_lower_rows(s, std::string(80, ' '));
  return AfterRevision::ShowPage;
}

}  // namespace qv
