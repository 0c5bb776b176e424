#include "terminal/prompt.h"

#include <algorithm>
#include <string>

#include "core/channels.h"
#include "devices/ascii.h"
#include "devices/control_chars.h"
#include "devices/devices.h"
#include "core/places.h"
#include "core/session_state.h"
#include "terminal/alt_keys.h"
#include "transfer/capture.h"
#include "transfer/transmit.h"

namespace qv {

namespace {

constexpr int kStatusWidth = 78;
constexpr int kNulKeyScan = 3;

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

bool printer_holds_channel(const SessionState& s) { return s.printout_on && !s.transmit_active; }

void set_normal_colours(SessionState& s) { screen_colour(s.dev, s.foreground, s.background); }
// The background takes only the eight base colours.
void set_reversed_colours(SessionState& s) { screen_colour(s.dev, s.background, s.foreground & 7); }
void set_bright_colours(SessionState& s) { screen_colour(s.dev, s.highlight, s.background); }

void read_reply(SessionState& s, int limit) {
  s.reply_limit = std::clamp(limit, 1, 255);
  s.reply.clear();
  continue_reply(s);
}

void continue_reply(SessionState& s) {
  for (;;) {
    std::string key = wait_for_key(s.dev);
    if (key == std::string(1, kEnter)) return;
    if (key == std::string(1, kBackspace)) {
      if (s.reply.empty()) {
        beep(s.dev);
      } else {
        erase_char(s);
        s.reply.pop_back();
      }
      continue;
    }
    if (s.reply.size() >= static_cast<size_t>(s.reply_limit)) {
      beep(s.dev);
      continue;
    }
    char c = key[0];
    if (key.size() > 1) {
      if (key[0] != 0 || static_cast<unsigned char>(key[1]) != kNulKeyScan) {
        beep(s.dev);
        continue;
      }
      c = 0;
    }
    show_reply_char(s, static_cast<unsigned char>(c));
    bool substitute = !s.cr_substitute.empty() && c == s.cr_substitute[0];
    s.reply += substitute ? kEnter : c;
  }
}

void upper_reply(SessionState& s) {
  for (char& c : s.reply) {
    c = ascii_upper(c);
  }
}

void show_status(SessionState& s) {
  if (s.status_text.size() > kStatusWidth) s.status_text.resize(kStatusWidth);
  s.saved_row = cursor_row(s.dev);
  s.saved_col = cursor_col(s.dev);
  screen_locate(s.dev, 25, 1);
  set_bright_colours(s);
  screen_put(s.dev, "\x10");
  set_reversed_colours(s);
  std::string field = s.status_text;
  field.resize(kStatusWidth, ' ');
  screen_put(s.dev, field);
  set_normal_colours(s);
  screen_locate(s.dev, s.saved_row, s.saved_col);
}

void erase_char(SessionState& s) { screen_put(s.dev, "\x1d \x1d"); }

void resume_capture(SessionState& s) {
  PlaceScope at(s.dev, place::kResumeCapture);
  file_close(s.dev, kCaptureChannel);
  if (s.capture_active) file_open(s.dev, kCaptureChannel, s.capture_file_name, FileMode::Append);
}

// The print device and the file being sent share channel 3. The transmission
// keeps it; printout waits until the transmission has ended.
void resume_printout(SessionState& s) {
  PlaceScope at(s.dev, place::kResumePrintout);
  file_close(s.dev, kPrintChannel);
  if (s.transmit_active) {
    file_open(s.dev, kTransmitChannel, s.transmit_file_name, FileMode::Random, 128);
  } else if (s.printout_on) {
    file_open(s.dev, kPrintChannel, s.print_port, FileMode::Output);
  }
}

void restore_status(SessionState& s) {
  s.saved_row = cursor_row(s.dev);
  s.saved_col = cursor_col(s.dev);
  bool any = std::any_of(s.alt_strings.begin(), s.alt_strings.end(),
                         [](const std::string& text) { return !text.empty(); });
  if (!any) {
    draw_help_line(s);
    return;
  }
  screen_cursor(s.dev, true);
  draw_alt_strip(s);
  screen_locate(s.dev, s.saved_row, s.saved_col);
}

void draw_help_line(SessionState& s) {
  screen_locate(s.dev, 25, 1);
  if (s.help_line_on) {
    screen_put(s.dev, " ");
    set_reversed_colours(s);
    screen_put(s.dev, kHelpLine);
    set_normal_colours(s);
  } else {
    screen_put(s.dev, std::string(79, ' '));
  }
  screen_locate(s.dev, s.saved_row, s.saved_col);
}

}  // namespace qv
