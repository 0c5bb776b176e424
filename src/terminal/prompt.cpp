#include "terminal/prompt.h"

#include <algorithm>
#include <string>
#include <utility>

#include "core/channels.h"
#include "core/places.h"
#include "core/recover.h"
#include "core/session_state.h"
#include "devices/ascii.h"
#include "devices/control_chars.h"
#include "devices/devices.h"
#include "devices/screen_model.h"
#include "terminal/alt_keys.h"

namespace qv {

namespace {

constexpr int kStatusWidth = 78;

// A control character shows as the letter 64 higher, bright.
void show_reply_char(SessionState& s, unsigned char c) {
  if (c >= 32 || c == kEscape) {
    screen_put(s.dev, std::string(1, static_cast<char>(c)));
    return;
  }
  set_bright_colours(s);
  screen_put(s.dev, std::string(1, static_cast<char>(c + 64)));
  set_normal_colours(s);
}

}  // namespace

bool printer_holds_channel(const SessionState& s) {
  return s.term.printout_on && !s.transfer.transmit_active;
}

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

void show_status(SessionState& s) {
  if (s.prompt.status_text.size() > kStatusWidth) s.prompt.status_text.resize(kStatusWidth);
  s.prompt.saved_row = cursor_row(s.dev);
  s.prompt.saved_col = cursor_col(s.dev);
  screen_locate(s.dev, 25, 1);
  set_bright_colours(s);
  screen_put(s.dev, "\x10");
  set_reversed_colours(s);
  std::string field = s.prompt.status_text;
  field.resize(kStatusWidth, ' ');
  screen_put(s.dev, field);
  set_normal_colours(s);
  screen_locate(s.dev, s.prompt.saved_row, s.prompt.saved_col);
}

// Row 25 never scrolls: at its first column nothing lies left of the cursor
// on the row, and stepping back into row 24 would wrap there and scroll rows
// 1-24 (a backspace on the split-screen typing line, say).
void erase_char(SessionState& s) {
  if (cursor_row(s.dev) == kScreenRows && cursor_col(s.dev) == 1) return;
  screen_put(s.dev, "\x1d \x1d");
}

void resume_capture(SessionState& s) {
  PlaceScope at(s.dev, place::kResumeCapture);
  file_close(s.dev, kCaptureChannel);
  if (s.transfer.capture_active)
    file_open(s.dev, kCaptureChannel, s.transfer.capture_file_name, FileMode::Append);
}

// The print device and the file being sent share channel 3. The transmission
// keeps it; printout waits until the transmission has ended, and its "Print
// init." goes out then if it went on meanwhile. A printer that
// does not open again switches printout off (the recovery says so) and the
// command goes on to its end: its status line, its last message.
void resume_printout(SessionState& s) {
  PlaceScope at(s.dev, place::kResumePrintout);
  file_close(s.dev, kPrintChannel);
  if (s.transfer.transmit_active) {
    file_open(s.dev, kTransmitChannel, s.transfer.transmit_file_name, FileMode::Random, 128);
  } else if (s.term.printout_on) {
    run_recovering(s, Step::EndOfFlush, [&] {
      file_open(s.dev, kPrintChannel, s.work.print_port, FileMode::Output);
      if (std::exchange(s.term.print_init_owed, false))
        file_write(s.dev, kPrintChannel, s.work.print_init);
    });
  }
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

}  // namespace qv
