#include "terminal/screen_codes.h"

#include <string>

#include "core/places.h"
#include "core/session_state.h"
#include "devices/devices.h"
#include "terminal/screen_code_decoder.h"

namespace qv {

namespace {

constexpr int kBright = 8;
constexpr int kBlink = 16;

// The attribute codes.
constexpr int kResetCode = 0;
constexpr int kBrightCode = 1;
constexpr int kClearCode = 2;
constexpr int kBlinkCode = 5;
constexpr int kFirstForeground = 30;
constexpr int kFirstBackground = 40;

// Codes 30-37 and 40-47 name black, red, green, brown, blue, magenta, cyan
// and white in this order; the PC numbers its colours blue first.
constexpr int kColourOfCode[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void attribute(SessionState& s, int code) {
  ScreenCodeState& c = s.screen_codes;
  if (code == kResetCode) {
    s.work.foreground = c.reset_foreground;
    s.work.background = c.reset_background;
    c.bright = 0;
    c.blink = 0;
  } else if (code == kBrightCode) {
    c.bright = kBright;
  } else if (code == kClearCode) {
    screen_clear(s.dev);
  } else if (code == kBlinkCode) {
    c.blink = kBlink;
  } else if (code >= kFirstForeground && code < kFirstForeground + 8) {
    s.work.foreground = kColourOfCode[code - kFirstForeground];
  } else if (code >= kFirstBackground && code < kFirstBackground + 8) {
    s.work.background = kColourOfCode[code - kFirstBackground];
  }
}

// Bright and blink are bits of the colour number: a foreground setting that
// is bright already stays bright rather than carrying into blink.
void set_colours(SessionState& s) {
  const ScreenCodeState& c = s.screen_codes;
  screen_colour(s.dev, (s.work.foreground | c.bright | c.blink) & 31, s.work.background & 15);
}

// The line goes out with a carriage return; with no line open it has
// nowhere to go, as typed text has not. It is typed where the cursor is, so
// the cursor shows while it is typed, even where received text is drawn with
// it hidden (split screen). A line given up sends nothing; given up with a
// command key, the key is the loop's next, and while it waits there the
// remote's further questions go unanswered.
void keyboard_line(SessionState& s) {
  if (!s.term.held_key.empty()) return;
  screen_cursor(s.dev, true);
  TypedLine typed = read_line_input(s.dev);
  if (!typed.text) {
    s.term.held_key = typed.key;
    return;
  }
  PlaceScope at(s.dev, place::kLoopSend);
  if (line_is_open(s.dev)) line_write(s.dev, *typed.text + "\r");
}

// A key stops the remote's tune and is then the loop's; the tunes after it
// in what is still to be shown are passed over until the loop has it.
void music(SessionState& s, std::string_view text) {
  if (!s.term.held_key.empty()) return;
  s.term.held_key = play_what_it_can(s.dev, text);
}

}  // namespace

void reset_screen_codes(SessionState& s) {
  s.screen_codes = ScreenCodeState{};
  s.screen_codes.reset_foreground = s.work.foreground;
  s.screen_codes.reset_background = s.work.background;
}

void screen_code(SessionState& s, int position) {
  using Kind = ScreenCodeAction::Kind;
  const ScreenCodeAction a = decode_screen_code(s.screen_codes.sequence, position);
  switch (a.kind) {
    case Kind::None: return;
    case Kind::Locate: screen_locate(s.dev, a.row, a.col); return;
    case Kind::Attributes:
      for (int i = 0; i < a.code_count; ++i) attribute(s, a.codes[static_cast<size_t>(i)]);
      set_colours(s);
      return;
    case Kind::Music: music(s, a.music); return;
    case Kind::Mode: screen_mode(s.dev, a.mode, a.colour, a.write_page, a.show_page); return;
    case Kind::KeyboardLine: keyboard_line(s); return;
  }
}

}  // namespace qv
