#include "program/command_keys.h"

#include <array>
#include <string>

#include "core/places.h"
#include "core/session_state.h"
#include "devices/devices.h"
#include "dialing/comm_parameters_menu.h"
#include "dialing/dialer.h"
#include "dialing/dialing_directory.h"
#include "keys/key_directory.h"
#include "settings/defaults_editor.h"
#include "terminal/alt_keys.h"
#include "terminal/ansi_mode.h"
#include "terminal/command_summary.h"
#include "terminal/ibm3101.h"
#include "terminal/review.h"
#include "terminal/send_break.h"
#include "terminal/small_commands.h"
#include "terminal/split_screen.h"
#include "transfer/capture.h"
#include "transfer/screen_dump.h"
#include "transfer/transmit.h"
#include "transfer/view_delete.h"

namespace qv {

namespace {

// ---- Key texts for the margin step ------------------------------------------

Next send(std::string text) { return Next{Step::MarginStep, std::move(text), 0}; }

template <char kCode>
Next send_code(SessionState&, int) {
  return send(std::string(1, kCode));
}

// The keys of the terminfo entry `ansi`: ESC [ and a final character.
template <char kFinal>
Next send_ansi_key(SessionState&, int) {
  return send(std::string("\x1b[") + kFinal);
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

// ---- The commands of the features -------------------------------------------

template <Next (*kCommand)(SessionState&)>
Next enter(SessionState& s, int) {
  return kCommand(s);
}

// ---- The table ----------------------------------------------------------------

struct Codes {
  int first = 0, last = -1;  // empty by default
  bool has(int scan) const { return first <= scan && scan <= last; }
};

using Action = Next (*)(SessionState&, int scan);

// A row that sends a key text types on; any other row runs a command.
enum class Kind { Sends, Runs };

// The mode a row counts in.
enum class Mode { Any, Ibm3101, Ansi };

struct CommandRow {
  Codes codes;
  Codes more;  // a second key for the same command
  Mode only;   // the row counts only in this mode
  int stored;  // the command code kept, 0: the scan code itself
  Kind kind;
  std::string_view name;
  Action act;
};

constexpr Kind kSends = Kind::Sends;
constexpr Kind kRuns = Kind::Runs;
constexpr Mode kAny = Mode::Any;
constexpr Mode kIbm = Mode::Ibm3101;
constexpr Mode kAnsi = Mode::Ansi;

constexpr Codes one(int code) { return {code, code}; }
constexpr Codes range(int first, int last) { return {first, last}; }

// Tested from the top; the first row that matches acts. So Home sends 11 in
// IBM 3101 mode and shows the summary otherwise, Up and Down send nothing
// outside the two modes, and in ANSI mode the arrows and Shift-Tab send what
// the terminfo entry `ansi` says they send (Shift-Tab's build code is then
// out of reach).
// clang-format off
constexpr std::array<CommandRow, 41> kCommands = {{
    {one(scan::kUp), {}, kAnsi, 0, kSends, "send", send_ansi_key<'A'>},
    {one(scan::kDown), {}, kAnsi, 0, kSends, "send", send_ansi_key<'B'>},
    {one(scan::kRight), {}, kAnsi, 0, kSends, "send", send_ansi_key<'C'>},
    {one(scan::kLeft), {}, kAnsi, 0, kSends, "send", send_ansi_key<'D'>},
    {one(scan::kShiftTab), {}, kAnsi, 0, kSends, "send", send_ansi_key<'Z'>},
    {one(scan::kUp), {}, kIbm, 0, kSends, "send", send_code<'\x1e'>},
    {one(scan::kHome), {}, kIbm, 0, kSends, "send", send_code<'\x0b'>},
    {one(scan::kDown), {}, kIbm, 0, kSends, "send", send_code<'\x1f'>},
    {one(scan::kLeft), {}, kAny, 0, kSends, "send", send_code<'\x1d'>},
    {one(scan::kRight), {}, kAny, 0, kSends, "send", send_code<'\x1c'>},
    {one(scan::kHome), {}, kAny, 0, kRuns, "command_summary", enter<command_summary>},
    {one(scan::kAltR), one(scan::kPgDn), kAny, kReceiveCode, kRuns, "receive_command", enter<receive_command>},
    {one(scan::kAltV), {}, kAny, 0, kRuns, "view_command", enter<view_command>},
    {one(scan::kAltT), one(scan::kPgUp), kAny, kTransmitCode, kRuns, "transmit_command", enter<transmit_command>},
    {one(scan::kAltP), {}, kAny, 0, kRuns, "comm_parameters_menu", enter<comm_parameters_menu>},
    {one(scan::kAltD), {}, kAny, 0, kRuns, "dialing_directory", enter<dialing_directory>},
    {range(scan::kAltJ, scan::kAltK), {}, kAny, 0, kRuns, "key_directory", enter<key_directory>},
    {range(scan::kF1, scan::kF10), {}, kAny, 0, kSends, "send", function_key<scan::kF1, 1>},
    {range(scan::kAltF1, scan::kAltF10), {}, kAny, 0, kSends, "send", function_key<scan::kAltF1, 11>},
    {range(scan::kShiftF1, scan::kCtrlF10), {}, kAny, 0, kSends, "send", function_key<scan::kShiftF1, 21>},
    {range(scan::kAlt1, scan::kAlt0), {}, kAny, 0, kSends, "send", alt_string},
    {one(scan::kAltEquals), {}, kAny, 0, kRuns, "alt_key_entry", enter<alt_key_entry>},
    {one(scan::kAltE), {}, kAny, 0, kRuns, "echo_toggle", enter<echo_toggle>},
    {one(scan::kAltM), {}, kAny, 0, kRuns, "messages_toggle", enter<messages_toggle>},
    {one(scan::kCtrlPrtSc), one(scan::kCtrlPgUp), kAny, 0, kRuns, "printout_toggle", enter<printout_toggle>},
    {one(scan::kAltZ), {}, kAny, 0, kRuns, "call_timer", enter<call_timer>},
    {one(scan::kAltQ), {}, kAny, 0, kRuns, "redial", enter<redial_command>},
    {one(scan::kAltS), {}, kAny, 0, kRuns, "screen_dump", enter<screen_dump>},
    {one(scan::kAltF), {}, kAny, 0, kRuns, "defaults_editor", enter<defaults_editor>},
    {one(scan::kAltX), {}, kAny, 0, kRuns, "exit_confirmation", enter<exit_confirmation>},
    {one(scan::kAltL), {}, kAny, 0, kRuns, "logged_drive", enter<logged_drive>},
    {one(scan::kAltY), {}, kAny, 0, kRuns, "delete_command", enter<delete_command>},
    {one(scan::kAltC), {}, kAny, 0, kRuns, "clear_screen", enter<clear_screen>},
    {one(scan::kAltW), {}, kAny, 0, kRuns, "margin_width_alarm", enter<margin_width_alarm>},
    {one(scan::kCtrlEnd), {}, kAny, 0, kRuns, "send_break", enter<send_break>},
    {one(scan::kShiftTab), {}, kAny, 0, kRuns, "build_code", enter<build_code>},
    {one(scan::kCtrlHome), {}, kAny, 0, kRuns, "split_toggle", enter<split_toggle>},
    {one(scan::kAltI), {}, kAny, 0, kRuns, "ibm3101_toggle", enter<ibm3101_toggle>},
    {one(scan::kAltA), {}, kAny, 0, kRuns, "ansi_toggle", enter<ansi_toggle>},
    {one(scan::kAltB), {}, kAny, 0, kRuns, "review", enter<review_command>},
    {one(scan::kAltH), {}, kAny, 0, kRuns, "hang_up", enter<hang_up_command>},
}};
// clang-format on

const CommandRow* find_row(const SessionState& s, int scan) {
  for (const CommandRow& row : kCommands) {
    if (row.only == Mode::Ibm3101 && !s.ibm3101.on) continue;
    if (row.only == Mode::Ansi && !s.ansi.on) continue;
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
  } else if (row && row->kind == Kind::Runs) {
    screen_locate(s.dev, s.prompt.saved_row, s.prompt.saved_col);
  }
}

}  // namespace

Next dispatch_command(SessionState& s, int scan) {
  const CommandRow* row = find_row(s, scan);
  keep_cursor_place(s, row);
  s.command.code = row && row->stored ? row->stored : scan;
  if (!row) return go(Step::LoopTop);
  PlaceScope at(s.dev, place::kCommand);
  // A host in ANSI mode may have hidden the cursor; a command's dialogue
  // wants it, and the host's next text hides it again.
  if (row->kind == Kind::Runs && s.ansi.on) screen_cursor(s.dev, true);
  return row->act(s, scan);
}

std::string_view command_name(const SessionState& s, int scan) {
  const CommandRow* row = find_row(s, scan);
  return row ? row->name : std::string_view();
}

}  // namespace qv
