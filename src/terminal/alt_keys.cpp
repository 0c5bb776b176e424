#include "terminal/alt_keys.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "core/places.h"
#include "core/session_state.h"
#include "devices/ascii.h"
#include "devices/control_chars.h"
#include "devices/devices.h"
#include "devices/numeric_text.h"
#include "session/reply.h"
#include "session/status_line.h"

namespace qv {

namespace {

using Phase = AltKeyDialogue::Phase;

constexpr std::string_view kRightEnd = "\xB5";
constexpr int kTextCol = 15;  // the text typed starts here
// A text may grow past 50 by one key (two for an extended one); the key
// after that cuts it back to 49 and is lost.
constexpr size_t kMaxText = 50;
constexpr size_t kCutText = 49;

void put_on_row25(SessionState& s, int col, std::string_view text) {
  screen_locate(s.dev, 25, col);
  screen_put(s.dev, text);
}

bool waiting_received(SessionState& s) {
  PlaceScope at(s.dev, place::kLoopReceive);
  return line_waiting(s.dev) > 0;
}

void open_dialogue(SessionState& s) {
  beep(s.dev);
  put_on_row25(s, 1, "  set Alt-(1-0):  " + std::string(kRightEnd));
  s.term.alt_entry = AltKeyDialogue{};
  // From here on the keyboard is the dialogue's, whether or not received
  // text interrupts it.
  s.term.alt_entry_pending = true;
}

void place_cursor(SessionState& s) {
  const AltKeyDialogue& e = s.term.alt_entry;
  int col = e.phase == Phase::KeyNumber ? 17 : kTextCol + static_cast<int>(e.text.size());
  screen_locate(s.dev, 25, col);
}

void choose_key(SessionState& s, const std::string& key) {
  screen_locate(s.dev, 25, 19);
  if (key.size() != 1 || !is_ascii_digit(key[0])) {
    beep(s.dev);
    return;
  }
  AltKeyDialogue& e = s.term.alt_entry;
  e.key = key[0] == '0' ? 10 : key[0] - '0';
  e.phase = Phase::Text;
  put_on_row25(
      s, 1,
      std::string(5, '\x10') + " Alt-" + number_field(e.key) + "\xC6    " + std::string(kRightEnd));
}

// Ordinary characters as they are; control keys, and extended keys by
// their NUL, as the bright letter 64 higher.
void show_typed(SessionState& s, const std::string& key) {
  auto first = static_cast<unsigned char>(key[0]);
  if (first > 31) {
    screen_put(s.dev, key);
  } else {
    set_bright_colours(s);
    screen_put(s.dev, std::string(1, static_cast<char>(first + 64)));
    set_normal_colours(s);
  }
  screen_put(s.dev, "    " + std::string(kRightEnd));
}

// True when Enter ends the dialogue.
bool take_text_key(SessionState& s, const std::string& key) {
  std::string& text = s.term.alt_entry.text;
  if (text.size() > kMaxText) {
    text.resize(kCutText);
    put_on_row25(s, 64, " " + std::string(kRightEnd));
    beep(s.dev);
    screen_put(s.dev, "(max 50 chrs.)");
    return false;
  }
  if (key.size() == 1 && key[0] == kBackspace) {
    if (!text.empty()) {
      erase_char(s);
      text.pop_back();
    }
    return false;
  }
  if (key.size() == 1 && key[0] == kEnter) return true;
  show_typed(s, key);
  text += key == s.work.cr_substitute ? std::string(1, kReturn) : key;
  return false;
}

Next close_dialogue(SessionState& s) {
  AltKeyDialogue& e = s.term.alt_entry;
  std::string& chosen = s.term.alt_strings[static_cast<size_t>(e.key - 1)];
  if (e.text == " ") {
    chosen.clear();
  } else if (!e.text.empty()) {
    chosen = e.text;
  }
  e.text.clear();
  s.term.alt_entry_pending = false;
  draw_alt_strip(s);
  bool any = std::any_of(s.term.alt_strings.begin(), s.term.alt_strings.end(),
                         [](const std::string& text) { return !text.empty(); });
  screen_locate(s.dev, s.prompt.saved_row, s.prompt.saved_col);
  if (any) return go(Step::ReceiveStep);
  draw_help_line(s);
  return go(Step::LoopTop);
}

}  // namespace

// One key a pass: the driver comes back for the next, and idles when there
// is none and nothing has been received either.
Next alt_key_entry(SessionState& s) {
  if (!s.term.alt_entry_pending) open_dialogue(s);
  place_cursor(s);
  std::string key;
  {
    PlaceScope at(s.dev, place::kLoopKeys);
    key = poll_key(s.dev);
  }
  if (key.empty()) {
    if (!waiting_received(s)) return go(Step::AltKeyIdle);
    screen_locate(s.dev, s.prompt.saved_row, s.prompt.saved_col);
    return go(Step::ReceiveStep);
  }
  if (s.term.alt_entry.phase == Phase::KeyNumber) {
    choose_key(s, key);
    return go(Step::AltKeyEntry);
  }
  return take_text_key(s, key) ? close_dialogue(s) : go(Step::AltKeyEntry);
}

}  // namespace qv
