#include "terminal/command_keys.h"

#include <array>
#include <string>

#include "core/channels.h"
#include "core/places.h"
#include "core/session_state.h"
#include "devices/devices.h"
#include "devices/numeric_text.h"
#include "dialing/comm_parameters_menu.h"
#include "dialing/dialer.h"
#include "dialing/dialing_directory.h"
#include "frame/defaults_editor.h"
#include "keys/key_directory.h"
#include "terminal/alt_keys.h"
#include "terminal/command_summary.h"
#include "terminal/ibm3101.h"
#include "terminal/prompt.h"
#include "terminal/send_break.h"
#include "terminal/split_screen.h"
#include "transfer/capture.h"
#include "transfer/screen_dump.h"
#include "transfer/transmit.h"
#include "transfer/view_delete.h"

namespace qv {

namespace {

constexpr std::string_view kProceed = "===Proceed ...";
constexpr std::string_view kBuildCode = "830326";

void proceed(SessionState& s) {
  screen_put_line(s.dev, "");
  screen_put_line(s.dev, kProceed);
}

// One whole key: an extended key counts as 0 and its scan code goes with it, so
// that it cannot come back later as a typed character.
int wait_one_key(SessionState& s) {
  std::string key = wait_for_key(s.dev);
  return is_extended(key) ? 0 : static_cast<unsigned char>(key[0]);
}

// ---- Key texts for the margin step ------------------------------------------

Next send(std::string text) { return Next{Step::MarginStep, std::move(text), 0}; }

template <char kCode>
Next send_code(SessionState&, int) {
  return send(std::string(1, kCode));
}

// The keys from kFirstScan on send the function-key strings from kFirstKey on.
template <int kFirstScan, int kFirstKey>
Next function_key(SessionState& s, int scan) {
  return send(s.function_keys.keys[static_cast<size_t>(scan - kFirstScan + kFirstKey)]);
}

// Alt-1 to Alt-9 send strings 1 to 9, Alt-0 the tenth.
Next alt_string(SessionState& s, int scan) {
  return send(s.term.alt_strings[static_cast<size_t>(scan - scan::kAlt1)]);
}

// ---- The commands of other parts --------------------------------------------

template <Next (*kCommand)(SessionState&)>
Next enter(SessionState& s, int) {
  return kCommand(s);
}

// ---- Toggles ------------------------------------------------------------------

void announce(SessionState& s, std::string_view what, bool on) {
  beep(s.dev);
  screen_put_line(s.dev, "");
  screen_put_line(s.dev, "===" + std::string(what) + (on ? " ON===" : " OFF==="));
}

Next echo_toggle(SessionState& s, int) {
  s.line.echo = !s.line.echo;
  announce(s, "ECHO", s.line.echo);
  return go(Step::LoopTop);
}

Next messages_toggle(SessionState& s, int) {
  s.line.messages = !s.line.messages;
  announce(s, "MESSAGES", s.line.messages);
  return go(Step::LoopTop);
}

// A printer that fails while it is being opened is let go before the failure
// goes on to the recovery, which does not close it in every case.
void open_printer(SessionState& s) {
  PlaceScope at(s.dev, place::kPrintoutOn);
  try {
    file_open(s.dev, kPrintChannel, s.work.print_port, FileMode::Output);
    file_write(s.dev, kPrintChannel, s.work.print_init);
  } catch (const DeviceError&) {
    try {
      file_close(s.dev, kPrintChannel);
    } catch (const DeviceError&) {
    }
    throw;
  }
}

// While a transmission holds channel 3 the printer is not opened: its file
// stays where it is, and printout starts, with its "Print init.", when the
// transmission has ended.
Next printout_toggle(SessionState& s, int) {
  s.term.printout_on = !s.term.printout_on;
  s.term.print_init_owed = s.term.printout_on && s.transfer.transmit_active;
  if (s.term.printout_on) {
    announce(s, "PRINTOUT", true);
    if (!s.term.print_init_owed) open_printer(s);
    return go(Step::LoopTop);
  }
  beep(s.dev);
  screen_put_line(s.dev, "");
  file_close(s.dev, kPrintChannel);
  screen_put_line(s.dev, "===PRINTOUT OFF===");
  resume_printout(s);
  return go(Step::LoopTop);
}

// ---- The small commands -----------------------------------------------------

Next redial_command(SessionState& s, int) {
  if (!s.dialing.last_number.empty()) return redial(s);
  beep(s.dev);
  screen_put_line(s.dev, "(nothing to redial)");
  screen_put_line(s.dev, kProceed);
  return go(Step::LoopTop);
}

Next exit_confirmation(SessionState& s, int) {
  beep(s.dev);
  screen_clear(s.dev);
  screen_put_line(s.dev, "===EXIT TO DOS===");
  screen_put_line(s.dev, "");
  screen_put_line(s.dev, "WARNING!  If you proceed you will terminate the program.");
  screen_put(s.dev, "Do you want to do this (y/n)?");
  s.prompt.reply = std::string(1, static_cast<char>(wait_one_key(s)));
  upper_reply(s);
  if (s.prompt.reply == "Y") return go(Step::ExitProgram);
  proceed(s);
  return go(Step::LoopTop);
}

// The working drive changes for this run; the setting stays as it is.
Next logged_drive(SessionState& s, int) {
  beep(s.dev);
  screen_put_line(s.dev, "");
  screen_put_line(s.dev, "===SPECIFY LOGGED DRIVE===");
  screen_put_line(s.dev, "Current default for file specs: " + s.work.logged_drive);
  screen_put(s.dev, "New default: ");
  read_reply(s, 2);
  if (!s.prompt.reply.empty()) s.work.logged_drive = std::string(1, s.prompt.reply[0]) + ":";
  proceed(s);
  return go(Step::LoopTop);
}

// A reply that is no number gives 0, which switches the alarm off.
Next margin_width_alarm(SessionState& s, int) {
  beep(s.dev);
  screen_put_line(s.dev, "===SPECIFY WIDTH ALARM===");
  screen_put_line(s.dev, "Current setting for right margin:" + number_field(s.work.margin_width));
  screen_put(s.dev, "New setting: ");
  read_reply(s, 3);
  if (!s.prompt.reply.empty()) s.work.margin_width = whole_number(s.prompt.reply);
  proceed(s);
  return go(Step::LoopTop);
}

Next clear_screen(SessionState& s, int) {
  screen_put(s.dev, "\x0c\r");
  restore_status(s);
  return go(Step::LoopTop);
}

Next build_code(SessionState& s, int) {
  screen_put_line(s.dev, kBuildCode);
  return go(Step::LoopTop);
}

// ---- The table ----------------------------------------------------------------

struct Codes {
  int first = 0, last = -1;  // empty by default
  bool has(int scan) const { return first <= scan && scan <= last; }
};

using Action = Next (*)(SessionState&, int scan);

struct CommandRow {
  Codes codes;
  Codes more;         // a second key for the same command
  bool ibm3101_only;  // the row counts only in IBM 3101 mode
  int stored;         // the command code kept, 0: the scan code itself
  std::string_view name;
  Action act;
};

constexpr Codes one(int code) { return {code, code}; }
constexpr Codes range(int first, int last) { return {first, last}; }

// Tested from the top; the first row that matches acts. So Home sends 11 in
// IBM 3101 mode and shows the summary otherwise, and Up and Down send
// nothing outside that mode.
// clang-format off
constexpr std::array<CommandRow, 33> kCommands = {{
    {one(scan::kUp), {}, true, 0, "send", send_code<'\x1e'>},
    {one(scan::kHome), {}, true, 0, "send", send_code<'\x0b'>},
    {one(scan::kDown), {}, true, 0, "send", send_code<'\x1f'>},
    {one(scan::kLeft), {}, false, 0, "send", send_code<'\x1d'>},
    {one(scan::kRight), {}, false, 0, "send", send_code<'\x1c'>},
    {one(scan::kHome), {}, false, 0, "command_summary", enter<command_summary>},
    {one(scan::kAltR), one(scan::kPgDn), false, kReceiveCode, "receive_command", enter<receive_command>},
    {one(scan::kAltV), {}, false, 0, "view_command", enter<view_command>},
    {one(scan::kAltT), one(scan::kPgUp), false, kTransmitCode, "transmit_command", enter<transmit_command>},
    {one(scan::kAltP), {}, false, 0, "comm_parameters_menu", enter<comm_parameters_menu>},
    {one(scan::kAltD), {}, false, 0, "dialing_directory", enter<dialing_directory>},
    {range(scan::kAltJ, scan::kAltK), {}, false, 0, "key_directory", enter<key_directory>},
    {range(scan::kF1, scan::kF10), {}, false, 0, "send", function_key<scan::kF1, 1>},
    {range(scan::kAltF1, scan::kAltF10), {}, false, 0, "send", function_key<scan::kAltF1, 11>},
    {range(scan::kShiftF1, scan::kCtrlF10), {}, false, 0, "send", function_key<scan::kShiftF1, 21>},
    {range(scan::kAlt1, scan::kAlt0), {}, false, 0, "send", alt_string},
    {one(scan::kAltEquals), {}, false, 0, "alt_key_entry", enter<alt_key_entry>},
    {one(scan::kAltE), {}, false, 0, "echo_toggle", echo_toggle},
    {one(scan::kAltM), {}, false, 0, "messages_toggle", messages_toggle},
    {one(scan::kCtrlPrtSc), one(scan::kCtrlPgUp), false, 0, "printout_toggle", printout_toggle},
    {one(scan::kAltZ), {}, false, 0, "call_timer", enter<call_timer>},
    {one(scan::kAltQ), {}, false, 0, "redial", redial_command},
    {one(scan::kAltS), {}, false, 0, "screen_dump", enter<screen_dump>},
    {one(scan::kAltF), {}, false, 0, "defaults_editor", enter<defaults_editor>},
    {one(scan::kAltX), {}, false, 0, "exit_confirmation", exit_confirmation},
    {one(scan::kAltL), {}, false, 0, "logged_drive", logged_drive},
    {one(scan::kAltY), {}, false, 0, "delete_command", enter<delete_command>},
    {one(scan::kAltC), {}, false, 0, "clear_screen", clear_screen},
    {one(scan::kAltW), {}, false, 0, "margin_width_alarm", margin_width_alarm},
    {one(scan::kCtrlEnd), {}, false, 0, "send_break", enter<send_break>},
    {one(scan::kShiftTab), {}, false, 0, "build_code", build_code},
    {one(scan::kCtrlHome), {}, false, 0, "split_toggle", enter<split_toggle>},
    {one(scan::kAltI), {}, false, 0, "ibm3101_toggle", enter<ibm3101_toggle>},
}};
// clang-format on

const CommandRow* find_row(const SessionState& s, int scan) {
  for (const CommandRow& row : kCommands) {
    if (row.ibm3101_only && !s.ibm3101.on) continue;
    if (row.codes.has(scan) || row.more.has(scan)) return &row;
  }
  return nullptr;
}

// In split-screen mode the cursor waits on the typing line and the pair
// already holds where received text goes on, which row 25 must not take
// over: a key string is typed on the typing line, and any other command
// writes where received text would go on.
void keep_cursor_place(SessionState& s, const CommandRow* row) {
  if (!s.split.on) {
    s.prompt.saved_row = cursor_row(s.dev);
    s.prompt.saved_col = cursor_col(s.dev);
  } else if (row && row->name != "send") {
    screen_locate(s.dev, s.prompt.saved_row, s.prompt.saved_col);
  }
}

}  // namespace

Next dispatch_command(SessionState& s, int scan) {
  const CommandRow* row = find_row(s, scan);
  keep_cursor_place(s, row);
  s.term.command_code = row && row->stored ? row->stored : scan;
  if (!row) return go(Step::LoopTop);
  PlaceScope at(s.dev, place::kCommand);
  return row->act(s, scan);
}

std::string_view command_name(const SessionState& s, int scan) {
  const CommandRow* row = find_row(s, scan);
  return row ? row->name : std::string_view();
}

}  // namespace qv
