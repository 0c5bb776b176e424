/*
 * Turns a directory entry or a typed number into a reopened line and a dial string written to it.
 * dial_entry takes the line parameters from the record, reopens the line and then sets echo,
 * messages, strip pairs and pacing, while manual_dial starts from the default settings. Both store
 * the number, prefix included, in s.dialing.last_number before send_dial_string runs, because
 * dial_string builds its text from there.
 */
#include "dialing/dialer.h"

#include <string>
#include <string_view>

#include "core/places.h"
#include "core/session_state.h"
#include "devices/devices.h"
#include "devices/numeric_text.h"
#include "dialing/directory_file.h"
#include "session/channels.h"
#include "session/line_settings.h"
#include "session/reply.h"
#include "session/status_line.h"

namespace qv {

namespace {

constexpr int kLargestCode = 255;

// The strip code at a position of the strip/convert string; a code past
// 255 counts as 0 (it strips NUL).
int strip_code(const std::string& strips, size_t at) {
  int code = whole_number(std::string_view(strips).substr(at, 3));
  return code > kLargestCode ? 0 : code;
}

// A negative code stops the dial with the groups before it in force.
void take_strip_pairs(SessionState& s, const DirectoryRecord& r) {
  PlaceScope at(s.dev, place::kEntryStrips);
  s.line.strip_count = strip_groups(r);
  for (int i = 0; i < s.line.strip_count; ++i) {
    // A group takes 8 characters: the strip code at offset 0 and the replacement at offset 4, with
    // offsets 3 and 7 not read. "065,097/" gives 65 and 97.
    int strip = strip_code(r.strips, static_cast<size_t>(8 * i));
    int replacement = strip_code(r.strips, static_cast<size_t>(8 * i + 4));
    if (strip < 0 || replacement < 0) raise_failure(s.dev, fail::kIllegalCall);
    StripPair& pair = s.line.strips[static_cast<size_t>(i)];
    pair.strip_char = static_cast<char>(strip);
    // A replacement code of 0 is held as an empty string, not as a NUL character.
    pair.replacement = replacement == 0 ? "" : std::string(1, static_cast<char>(replacement));
  }
}

void take_line_parameters(SessionState& s, const DirectoryRecord& r) {
  // The speed is right-aligned in its field, so " 300" loses its blank and gives "300".
  s.line.baud = r.speed.starts_with(' ') ? r.speed.substr(1) : r.speed;
  s.line.parity = std::string(1, r.parity);
  s.line.data_bits = std::string(1, r.data_bits);
  s.line.stop_bits = std::string(1, r.stop_bits);
  build_param_string(s);
  PlaceScope at(s.dev, place::kEntryLineOpen);
  reopen_line(s);
}

// A leading sign of a typed number stands for its long-distance prefix.
std::string with_prefix(const SessionState& s, const std::string& typed) {
  if (typed.starts_with('+')) return s.dialing.plus_prefix + typed.substr(1);
  if (typed.starts_with('-')) return s.dialing.minus_prefix + typed.substr(1);
  return typed;
}

void send_dial_string(SessionState& s) {
  PlaceScope at(s.dev, place::kDialWrite);
  line_write(s.dev, dial_string(s));
  // Set after the write, so a write that fails leaves the earlier start time as it was.
  s.dialing.call_start = clock_time(s.dev);
}

}  // namespace

void show_name(SessionState& s, std::string_view name) { show_reply_text(s, name); }

std::string dial_string(const SessionState& s) {
  return s.dialing.modem_command + s.dialing.last_number + "\r";
}

Next dial_entry(SessionState& s, int entry, bool plus, bool minus) {
  DirectoryRecord r = get_record(s, entry_record(entry));
  take_line_parameters(s, r);
  s.line.echo = r.echo == 'Y';
  s.line.messages = r.messages == 'Y';
  take_strip_pairs(s, r);
  std::string pacing = significant_pacing(r);
  s.line.pacing_option = pacing.empty() ? "" : "=P" + pacing;
  screen_clear(s.dev);
  screen_put(s.dev, "===DIALING ");
  show_name(s, r.name);
  screen_put_line(s.dev, "");
  std::string number = significant_number(r);
  // With both signs given, the minus prefix ends up in front of the plus prefix.
  if (plus) number = s.dialing.plus_prefix + number;
  if (minus) number = s.dialing.minus_prefix + number;
  s.dialing.last_number = number;
  s.dialing.last_name = r.name;
  send_dial_string(s);
  // The directory must be closed before the capture takes its channel back. Until here it stays
  // open, so a failure earlier in the dial can return to the revise prompt.
  close_directory_file(s);
  resume_capture(s);
  restore_status(s);
  return go(Step::LoopTop);
}

void manual_dial(SessionState& s) {
  screen_put(s.dev, "===DIAL PHONE #:");
  read_reply(s, 36);
  s.dialing.last_name.clear();
  if (s.prompt.reply.empty()) {
    screen_put_line(s.dev, "(cancelled)");
    screen_put_line(s.dev, kProceed);
    screen_cursor(s.dev, true);
    return;
  }
  s.dialing.last_number = with_prefix(s, s.prompt.reply);
  // The defaults come back before the line is reopened, so that the settings of an entry dialled
  // earlier do not carry over.
  reset_line_settings(s);
  {
    PlaceScope at(s.dev, place::kManualLineOpen);
    reopen_line(s);
  }
  send_dial_string(s);
  screen_put_line(s.dev, "");
  screen_cursor(s.dev, true);
}

}  // namespace qv
