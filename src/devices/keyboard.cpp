#include <string>

#include "devices/clock.h"
#include "devices/control_chars.h"
#include "devices/devices.h"
#include "devices/keyboard_backend.h"

namespace qv {

namespace {

// The longest line read_line_input takes; further keys beep.
constexpr size_t kMaxInputLine = 255;

// A comma outside double quotes would split the answer in two; the line is
// refused and asked for again.
bool has_bare_comma(std::string_view line) {
  bool quoted = false;
  for (char c : line) {
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) return true;
  }
  return false;
}

// Moving back over a character and blanking it: the blank advances the
// cursor, so move back again.
void erase_typed(Devices& dev, std::string& line, size_t count) {
  for (; count > 0 && !line.empty(); --count) {
    line.pop_back();
    screen_put(dev, "\x1d \x1d");
  }
}

constexpr int kCtrlBreak = 3;

// One typed line, shown as it is typed, without its Enter. Backspace takes
// back the last character; Escape, Ctrl-Break and an extended key give the
// line up; other control keys do nothing.
TypedLine edit_line(Devices& dev) {
  std::string line;
  for (;;) {
    std::string key = wait_for_key(dev);
    if (is_extended(key)) return {std::nullopt, key};
    int c = static_cast<unsigned char>(key[0]);
    if (c == kEnter) return {line, {}};
    if (c == kEscape || c == kCtrlBreak) return {};
    if (c == kBackspace) {
      erase_typed(dev, line, 1);
      continue;
    }
    if (c < ' ') continue;
    if (line.size() >= kMaxInputLine) {
      beep(dev);
      continue;
    }
    line += static_cast<char>(c);
    screen_put(dev, std::string_view(&line.back(), 1));
  }
}

void end_if_hung_up(const Devices& dev) {
  if (devices_hung_up(dev) != 0) throw TerminalGone{};
}

// Whatever waits for a key asks the user something (a prompt, a message to
// acknowledge), which the review would hide.
void show_the_screen(Devices& dev) {
  if (screen_review_shown(dev)) screen_end_review(dev);
}

}  // namespace

int devices_hung_up(const Devices& dev) {
  return dev.keyboard ? dev.keyboard->hang_up_status() : 0;
}

// A scan code still owed by wait_key is dropped: handing it out here would
// pass it off as a typed character.
std::string poll_key(Devices& dev) {
  dev.keys.pending_scan = -1;
  end_if_hung_up(dev);
  return dev.keyboard->take_key();
}

std::string wait_for_key(Devices& dev) {
  dev.keys.pending_scan = -1;
  show_the_screen(dev);
  for (;;) {
    end_if_hung_up(dev);
    std::string key = dev.keyboard->take_key();
    if (!key.empty()) return key;
    dev.clock->wait(-1, true);
  }
}

std::string wait_key_for(Devices& dev, double ticks) {
  dev.keys.pending_scan = -1;
  show_the_screen(dev);
  int64_t deadline = dev.clock->now_us() + ticks_to_us(ticks);
  for (;;) {
    end_if_hung_up(dev);
    std::string key = dev.keyboard->take_key();
    if (!key.empty() || dev.clock->now_us() >= deadline) return key;
    dev.clock->wait(deadline, true);
  }
}

int wait_key(Devices& dev) {
  if (dev.keys.pending_scan >= 0) {
    int scan = dev.keys.pending_scan;
    dev.keys.pending_scan = -1;
    return scan;
  }
  std::string key = wait_for_key(dev);
  if (is_extended(key)) {
    dev.keys.pending_scan = scan_code_of(key);
    return 0;
  }
  return static_cast<unsigned char>(key[0]);
}

TypedLine read_line_input(Devices& dev) {
  for (;;) {
    screen_put(dev, "? ");
    TypedLine typed = edit_line(dev);
    screen_put(dev, "\r");
    if (!typed.text || !has_bare_comma(*typed.text)) return typed;
    screen_put(dev, "?Redo from start\r");
  }
}

}  // namespace qv
