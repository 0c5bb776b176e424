#include "program/startup.h"

#include <string>
#include <string_view>

#include "core/channels.h"
#include "core/places.h"
#include "core/session_state.h"
#include "devices/devices.h"
#include "keys/key_file.h"
#include "session/channels.h"
#include "session/line_settings.h"
#include "session/reply.h"
#include "session/status_line.h"
#include "settings/settings.h"
#include "terminal/ansi_mode.h"
#include "terminal/review.h"
#include "terminal/screen_codes.h"

namespace qv {

namespace {

constexpr int kKeyWaitTicks = 2000;

std::string times(int n, int code) {
  return std::string(static_cast<size_t>(n), static_cast<char>(code));
}

std::string padded(std::string_view text, size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

// A row of a box: its left edge, what lies between, its right edge.
std::string framed(int left, std::string_view middle, int right) {
  std::string row(1, static_cast<char>(left));
  row.append(middle).push_back(static_cast<char>(right));
  return row;
}

// The opening notice: what this program is and where it keeps its files.
constexpr std::string_view kBanner = " T E R M I N A L ";
constexpr std::string_view kSubtitle = "PC communications suite";
constexpr std::string_view kNotice[11] = {
    " QUORVIN is a communications program. It shows a 25 x 80 PC",
    " text screen, sends what you type to the serial line and",
    " shows what the computer at the other end sends back.",
    "",
    " With no port given at start, COM1 is the built-in modem:",
    " dial a telnet host with ATDT host:port.",
    "",
    " The defaults are kept in quorvin.def, the dialing directory",
    " in quorvin.dir and the function keys in quorvin.key, all in",
    " the current directory.",
    " In the terminal, <Home> shows the command summary.",
};
constexpr std::string_view kMakerLine = "(C) 2026 the QUORVIN developers";

void opening_notice(SessionState& s) {
  Devices& dev = s.dev;
  screen_mode(dev, 0, 1, 0, 0);
  screen_colour(dev, 7, 0);
  screen_clear(dev);
  screen_cursor(dev, false);
  put_at(s, 1, 60, "tm");
  put_at(s, 2, 16, times(15, 205) + std::string(kBanner) + times(15, 205));
  put_at(s, 4, 28, kSubtitle);
  put_at(s, 6, 7, framed(214, times(62, 196), 183));
  for (int i = 0; i < 11; ++i) put_at(s, 7 + i, 7, framed(186, padded(kNotice[i], 62), 186));
  put_at(s, 18, 7, framed(211, times(62, 196), 189));
  put_at(s, 19, 27, std::string(kMakerLine) + "\r");
}

void initial_state(SessionState& s) {
  file_close_all(s.dev);
  s.command = CommandState{};
  s.term = TerminalState{};
  s.printout = PrintoutState{};
  s.line_status = LineStatus{};
  s.prompt = PromptState{};
  s.file_prompt = FilePromptState{};
  s.capture = CaptureState{};
  s.transmit = TransmitState{};
  s.dialing = DialingState{};
  s.split = SplitLine{};
  s.ibm3101 = Ibm3101State{};
  s.ansi = AnsiState{};
  s.ansi.utf8 = s.options.emulation.utf8;
  if (s.options.emulation.ansi) ansi_enter(s);
  s.function_keys = FunctionKeyTable{};
  s.line = LineSettings{};
}

constexpr std::string_view kReminder[12] = {
    "      =====   QUORVIN III    =====",  "           Revised March 1984",
    "  COLOR/MUSIC/WINDOWS/<QUORVIN BBS>", "       Communications Program for",
    "       The IBM Personal Computer",    "              FOR DOS 2.0",
    " Press: <Home> for command summary",  "   <Alt>-E if you can't see",
    "               your keyboard input",  "   <Ctrl>-Home for Split",
    "              Screen Operation",      "   <Alt>-I for I.B.M.3101 Operation",
};

void boxed(SessionState& s, int row, std::string_view text) {
  put_at(s, row, 39, framed(179, padded(text, 38), 179));
}

void modem_reminder(SessionState& s) {
  Devices& dev = s.dev;
  set_normal_colours(s);
  screen_clear(dev);
  screen_locate(dev, 1, 39);
  set_reversed_colours(s);
  screen_put(dev, "     MAKE SURE THAT YOUR MODEM IS ON    \r");
  set_normal_colours(s);
  screen_put(dev, "\r");
  put_at(s, 3, 39, framed(213, times(38, 205), 184));
  for (int i = 0; i < 5; ++i) boxed(s, 4 + i, kReminder[i]);
  put_at(s, 9, 39, framed(179, times(38, 196), 179));
  for (int i = 5; i < 12; ++i) boxed(s, 5 + i, kReminder[i]);
  put_at(s, 17, 39, framed(212, times(38, 205), 190));
}

void wait_for_any_key(SessionState& s) {
  put_at(s, 25, 1, "Hit any key to continue ...");
  screen_cursor(s.dev, false);
  // The 2000 one-tick polls of the PC, as one wait that ends when the key
  // comes rather than at the end of the tick it came in.
  wait_key_for(s.dev, kKeyWaitTicks);
}

void keep_old_defaults(SessionState& s) {
  try {
    file_keep_old(s.dev, kDefaultsFile);
  } catch (const DeviceError& e) {
    if (e.number != fail::kFileNotFound) throw;  // already gone is as good as kept
  }
}

void open_serial_line(SessionState& s) {
  s.startup.line_open_after_reinit = s.startup.defaults_reinitialised;
  s.startup.defaults_reinitialised = false;
  PlaceScope at(s.dev, place::kStartupLineOpen);
  line_close(s.dev);
  line_open(s.dev, s.line.param_string);
  if (!s.work.modem_init.empty()) line_write(s.dev, s.work.modem_init);
  line_opened(s);
}

Next hand_over(SessionState& s) {
  s.prompt.saved_row = 1;
  s.prompt.saved_col = 1;
  draw_help_line(s);
  screen_cursor(s.dev, true);
  screen_locate(s.dev, 1, 1);
  screen_put_line(s.dev, kProceed);
  s.startup.terminal_started = true;
  return go(Step::LoopTop);
}

}  // namespace

Next start_program(SessionState& s) {
  {
    PlaceScope at(s.dev, place::kStartupScreen);
    opening_notice(s);
  }
  initial_state(s);
  return startup_step3(s);
}

Next startup_step3(SessionState& s) {
  if (load_settings(s) == LoadResult::Damaged) return startup_step4(s);
  return startup_step5(s);
}

Next startup_step4(SessionState& s) {
  beep(s.dev);
  put_message_line(s, "*** Re-initializing Default File ***");
  {
    // In place of the delete, the damaged file is moved aside: what the user
    // wrote in it can still be read.
    PlaceScope at(s.dev, place::kDefaultsDelete);
    file_close(s.dev, kDefaultsChannel);
    keep_old_defaults(s);
  }
  s.startup.defaults_reinitialised = true;
  return startup_rebuild_defaults(s);
}

Next startup_rebuild_defaults(SessionState& s) {
  {
    PlaceScope at(s.dev, place::kDefaultsWrite);
    // A file that is there but could not be opened (unreadable, say) is the
    // user's all the same: it is kept before the new one takes its name.
    if (file_exists(s.dev, kDefaultsFile)) keep_old_defaults(s);
    reset_settings(s);
  }
  return startup_step5(s);
}

Next startup_defaults_in_memory(SessionState& s) {
  for (int n = 1; n <= kSettingCount; ++n) s.settings.entry[n] = builtin_setting(n);
  parse_settings(s);
  return startup_step5(s);
}

Next startup_step5(SessionState& s) {
  {
    PlaceScope at(s.dev, place::kStartupScreen);
    wait_for_any_key(s);
    reset_screen_codes(s);
    modem_reminder(s);
  }
  return startup_step8(s);
}

Next startup_step8(SessionState& s) {
  s.startup.loading_keys = true;
  load_function_keys(s);
  s.startup.loading_keys = false;
  return startup_step9(s);
}

// Also where a full disk that refused the key file goes on.
Next startup_step9(SessionState& s) {
  s.startup.loading_keys = false;
  resume_capture(s);
  open_serial_line(s);
  return startup_hand_over(s);
}

Next startup_hand_over(SessionState& s) {
  PlaceScope at(s.dev, place::kStartupScreen);
  return hand_over(s);
}

Next exit_program(SessionState& s) {
  Devices& dev = s.dev;
  PlaceScope at(dev, place::kExit);
  end_review(s);  // a signal may end the program while the review is shown
  screen_put(dev, "\r\r(returning to DOS)\r");
  pause(dev, 25);
  screen_colour(dev, 7, 0);
  screen_clear(dev);
  // Leaving: a device that fails to close has nothing left to be told.
  try {
    // The unfinished last line goes to the printer before it closes: the
    // printed copy ends where the text on the screen did.
    print_what_is_left(s);
  } catch (const DeviceError&) {
  }
  try {
    file_close_all(dev);
  } catch (const DeviceError&) {
  }
  try {
    line_close(dev);
  } catch (const DeviceError&) {
  }
  return Next{Step::Exit, {}, devices_hung_up(dev)};
}

Next report_no_serial_port(SessionState& s) {
  beep(s.dev);
  screen_put(s.dev, "\r*** This program requires that you have a serial port.\r");
  Next out = exit_program(s);
  out.status = 1;  // the program could not do its work: callers and scripts are told so
  return out;
}

}  // namespace qv
