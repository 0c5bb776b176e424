#include "transfer/file_prompt.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

#include "core/channels.h"
#include "core/places.h"
#include "core/session_state.h"
#include "devices/ascii.h"
#include "devices/control_chars.h"
#include "devices/devices.h"
#include "devices/dos_names.h"
#include "devices/numeric_text.h"
#include "devices/screen_model.h"
#include "session/channels.h"
#include "session/recover.h"
#include "session/reply.h"

namespace qv {

namespace {

constexpr int kSpecLimit = 128;
constexpr int kReplyColumn = 18;
constexpr int64_t kSectorBytes = 512;

// What the first key of a reply gives: nothing (Enter or backspace), a text
// to go on with, or a key that means nothing here.
enum class FirstKey { Cancel, Text, Refused };

// F1-F10, Shift-, Ctrl- and Alt-F1-F10 type their strings into the reply.
bool function_key_text(const SessionState& s, int scan, std::string& text) {
  struct Range {
    int first, last, key;
  };
  constexpr Range kRanges[] = {{scan::kF1, scan::kF10, 1},
                               {scan::kAltF1, scan::kAltF10, 11},
                               {scan::kShiftF1, scan::kShiftF10, 21},
                               {scan::kCtrlF1, scan::kCtrlF10, 31}};
  for (const Range& r : kRanges) {
    if (scan < r.first || scan > r.last) continue;
    text = s.function_keys.keys[static_cast<size_t>(scan - r.first + r.key)];
    return true;
  }
  return false;
}

FirstKey first_key(SessionState& s, std::string& text) {
  std::string key = wait_for_key(s.dev);
  if (is_extended(key))
    return function_key_text(s, scan_code_of(key), text) ? FirstKey::Text : FirstKey::Refused;
  if (key[0] == kEnter || key[0] == kBackspace) return FirstKey::Cancel;
  text = key;
  return FirstKey::Text;
}

// A single blank brings back what the command was given last; delete has
// no memory of its own and takes the name of the previous prompt.
std::string recalled(const SessionState& s, FileCommand command) {
  switch (command) {
    case FileCommand::Receive: return s.file_prompt.last_receive;
    case FileCommand::Transmit: return s.file_prompt.last_transmit;
    case FileCommand::View: return s.file_prompt.last_view;
    case FileCommand::Delete: break;
  }
  return s.file_prompt.file_reply;
}

// The row of the prompt once its reply has been ended: the reply runs on
// from the prompt's column one cell a character, so a long one has wrapped
// onto the rows below (scrolling the prompt up when it reached the bottom).
int prompt_row_above(SessionState& s) {
  int below = (kReplyColumn - 1 + static_cast<int>(s.prompt.reply.size())) / kScreenCols;
  return std::max(1, cursor_row(s.dev) - 1 - below);
}

// The text is shown and edited on; Enter ends it, in capitals. Gives the
// row of the prompt.
int edit_reply(SessionState& s, const std::string& text) {
  show_reply_text(s, text);
  s.prompt.reply = text;
  s.prompt.reply_limit = kSpecLimit;
  continue_reply(s);
  upper_reply(s);
  s.file_prompt.file_reply = s.prompt.reply;
  screen_put_line(s.dev, "");
  screen_cursor(s.dev, true);
  return prompt_row_above(s);
}

// The prompt and its reply, or an empty one for a cancel. Gives the row of
// the prompt.
int read_file_reply(SessionState& s, FileCommand command) {
  screen_put(s.dev, "   specification:");
  std::string text;
  for (;;) {
    FirstKey first = first_key(s, text);
    if (first == FirstKey::Cancel) {
      s.file_prompt.file_reply.clear();
      screen_put_line(s.dev, "");
      return cursor_row(s.dev);
    }
    if (first == FirstKey::Text) break;
    beep(s.dev);
  }
  if (text == " ") text = recalled(s, command);
  return edit_reply(s, text);
}

std::string listing_pattern(const SessionState& s, const std::string& name) {
  if (name == "?") return s.work.logged_drive + "*.*";
  std::string rest = name.substr(1);
  if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
  if (rest.find(':') == std::string::npos) return s.work.logged_drive + rest;
  if (rest.back() == ':') rest += "*.*";
  return rest;
}

// A failed listing has told the user; the prompt is asked again either way.
void run_listing(SessionState& s, const std::string& name) {
  std::string pattern = listing_pattern(s, name);
  screen_put_line(s.dev, "");
  show_drive_space(s, pattern.substr(0, 2));
  bool listed = run_recovering(s, Step::AfterFileList, [&] { list_files(s, pattern); });
  if (listed) screen_put_line(s.dev, "");
}

void remember_file_reply(SessionState& s, FileCommand command) {
  const std::string& name = s.file_prompt.file_reply;
  switch (command) {
    case FileCommand::Receive: s.file_prompt.last_receive = name; break;
    case FileCommand::Transmit: s.file_prompt.last_transmit = name; break;
    case FileCommand::View: s.file_prompt.last_view = name; break;
    case FileCommand::Delete: break;
  }
}

// The notices speak of XMODEM; they hold for YMODEM and ZMODEM alike.
void notices(SessionState& s) {
  TransmitMode mode = s.transmit.mode;
  bool xmodem = mode == TransmitMode::Xmodem || mode == TransmitMode::Ymodem ||
                mode == TransmitMode::Zmodem || s.capture.xmodem ||
                s.capture.batch != BatchProtocol::None;
  if ((xmodem || mode == TransmitMode::Binary) && s.line.data_bits != "8") {
    beep(s.dev);
    screen_put_line(s.dev, "***Automatically converting to 8 databits for XMODEM***");
  }
  if (xmodem && s.line.strip_count != 0) {
    beep(s.dev);
    screen_put_line(s.dev, "*** Stripping disabled for XMODEM ***");
    s.line.strip_count = 0;
  }
}

bool sends_a_batch(const SessionState& s) {
  return s.transmit.mode == TransmitMode::Ymodem || s.transmit.mode == TransmitMode::Zmodem;
}

// A batch receipt opens its files as they come. The reply names the
// drive, and may name the first file: a name the drives take, no
// wildcards.
void check_batch_target(SessionState& s, const std::string& name) {
  if (name.size() == 2 && name[1] == ':') return;
  DosName parsed;
  if (is_device_name(name) || !parse_dos_name(name, parsed))
    raise_failure(s.dev, fail::kBadFileName);
}

// An XMODEM receipt replaces the file it was given; doing so inside the
// open lets a file that cannot be replaced be refused like one that cannot
// be opened, and the prompt asks again.
void open_file(SessionState& s, FileCommand command) {
  const std::string& name = s.file_prompt.file_reply;
  PlaceScope at(s.dev, place::kSpecOpen);
  if (command == FileCommand::Transmit && sends_a_batch(s)) {
    s.batch.send_list = file_matches(s.dev, name);
    return;
  }
  if (command == FileCommand::Receive && s.capture.batch != BatchProtocol::None)
    return check_batch_target(s, name);
  if (command != FileCommand::Receive) {
    file_open(s.dev, kTransmitChannel, name, FileMode::Input);
    return;
  }
  file_open(s.dev, kCaptureChannel, name, FileMode::Append);
  if (!s.capture.xmodem) return;
  file_close(s.dev, kCaptureChannel);
  file_delete(s.dev, name);
  file_open(s.dev, kCaptureChannel, name, FileMode::Random, 128);
}

void hand_over(SessionState& s, FileCommand command) {
  const std::string& name = s.file_prompt.file_reply;
  screen_put_line(s.dev, std::string(name.size() + kReplyColumn, '='));
  switch (command) {
    case FileCommand::Receive: s.capture.file_name = name; break;
    case FileCommand::Transmit: s.transmit.file_name = name; break;
    case FileCommand::View: s.file_prompt.view_file_name = name; break;
    case FileCommand::Delete: break;
  }
}

enum class Outcome { Opened, Cancelled, AskAgain };

// The reply taken: checked, its option applied and its file opened; the
// default pacing option is offered once, on the prompt's own row.
Outcome take_file_reply(SessionState& s, FileCommand command, int prompt_row, bool& open_failed) {
  bool offered = false;
  for (;;) {
    std::string& name = s.file_prompt.file_reply;
    if (name.empty()) {
      if (open_failed) resume_printout(s);
      beep(s.dev);
      screen_put_line(s.dev, "===CANCELLED===");
      return Outcome::Cancelled;
    }
    if (name[0] == '?') {
      run_listing(s, name);
      return Outcome::AskAgain;
    }
    if (name.find(':') == std::string::npos) name = s.work.logged_drive + name;
    remember_file_reply(s, command);
    size_t equals = name.find('=');
    const std::string& pacing = s.line.pacing_option;
    if (equals == std::string::npos && command == FileCommand::Transmit && !pacing.empty() &&
        !offered) {
      offered = true;
      screen_locate(s.dev, prompt_row, kReplyColumn);
      beep(s.dev);
      prompt_row = edit_reply(s, name + pacing);
      continue;
    }
    if (equals != std::string::npos) {
      std::string option = name.substr(equals + 1);
      name.erase(equals);
      apply_file_option(s, command, option);
    }
    notices(s);
    if (!run_recovering(s, Step::SpecPrompt, [&] { open_file(s, command); })) {
      open_failed = true;
      return Outcome::AskAgain;
    }
    hand_over(s, command);
    return Outcome::Opened;
  }
}

}  // namespace

bool prompt_file_reply(SessionState& s, FileCommand command) {
  bool open_failed = false;
  for (;;) {
    int prompt_row = read_file_reply(s, command);
    switch (take_file_reply(s, command, prompt_row, open_failed)) {
      case Outcome::Opened: return true;
      case Outcome::Cancelled: return false;
      case Outcome::AskAgain: break;
    }
  }
}

void apply_file_option(SessionState& s, FileCommand command, std::string_view option) {
  TransmitState& t = s.transmit;
  if (option == "B") {
    t.mode = TransmitMode::Binary;
  } else if (option == "X") {
    if (command == FileCommand::Receive) s.capture.xmodem = true;
    if (command == FileCommand::Transmit) t.mode = TransmitMode::Xmodem;
  } else if (option == "Y" || option == "Z") {
    bool z = option == "Z";
    if (command == FileCommand::Receive)
      s.capture.batch = z ? BatchProtocol::Zmodem : BatchProtocol::Ymodem;
    if (command == FileCommand::Transmit) t.mode = z ? TransmitMode::Zmodem : TransmitMode::Ymodem;
  } else if (!option.empty() && option[0] == 'P') {
    t.mode = TransmitMode::Paced;
    t.pace_text = option.substr(1);
    t.pace_value = numeric_value(t.pace_text);
  }
}

// Reading the drive (a rename of "1" to itself, which can change nothing)
// tells a drive that is not ready from one that is; any other outcome of it
// is what is expected. A drive the system will not measure is reported as
// one not ready.
void show_drive_space(SessionState& s, std::string_view drive) {
  std::string d(drive);
  char letter = d.empty() ? 'B' : ascii_upper(d[0]);
  int number = letter == 'A' ? 1 : letter == 'C' ? 3 : 2;
  PlaceScope at(s.dev, place::kDriveProbe);
  auto probed = run_recovering(s, {Step::FreeSpace, Step::AfterFreeSpace},
                               [&] { file_rename(s.dev, d + "1", d + "1"); });
  if (probed == Step::AfterFreeSpace) return;
  int64_t sectors = 0;
  bool measured = run_recovering(s, Step::AfterFreeSpace, [&] {
    try {
      sectors = disk_free(s.dev, number);
    } catch (const DeviceError&) {
      throw DeviceError{fail::kDiskNotReady, place::kDriveProbe};
    }
  });
  if (!measured) return;
  screen_put_line(s.dev, d + " drive avail. space = " +
                             single_number_field(static_cast<double>(sectors * kSectorBytes)));
}

void list_files(SessionState& s, std::string_view pattern) {
  PlaceScope at(s.dev, place::kFileList);
  // A drive alone, as the logged drive put in front of nothing makes it,
  // matches no file: only a drive typed with its colon lists the drive.
  if (pattern.size() == 2 && pattern[1] == ':') raise_failure(s.dev, fail::kFileNotFound);
  file_list(s.dev, pattern);
}

std::string single_number_field(double value) {
  if (!(std::fabs(value) >= 1e7) || !std::isfinite(value)) return number_field(value);
  char text[32];
  auto written =
      std::to_chars(text, std::end(text), std::fabs(value), std::chars_format::scientific, 6);
  std::string digits(text, written.ptr);
  size_t e = digits.find('e');
  std::string mantissa = digits.substr(0, e);
  mantissa.erase(mantissa.find_last_not_of('0') + 1);
  if (mantissa.back() == '.') mantissa.pop_back();
  return (value < 0 ? "-" : " ") + mantissa + "E" + digits.substr(e + 1) + " ";
}

}  // namespace qv
