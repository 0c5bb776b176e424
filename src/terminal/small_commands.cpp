#include "terminal/small_commands.h"

#include <string>
#include <string_view>

#include "core/channels.h"
#include "core/session_state.h"
#include "devices/devices.h"
#include "devices/numeric_text.h"
#include "session/channels.h"
#include "session/reply.h"
#include "session/status_line.h"

namespace qv {

namespace {

constexpr std::string_view kBuildCode = "830326";

void announce(SessionState& s, std::string_view what, bool on) {
  beep(s.dev);
  screen_put_line(s.dev, "");
  screen_put_line(s.dev, "===" + std::string(what) + (on ? " ON===" : " OFF==="));
}

}  // namespace

Next echo_toggle(SessionState& s) {
  s.line.echo = !s.line.echo;
  announce(s, "ECHO", s.line.echo);
  return go(Step::LoopTop);
}

Next messages_toggle(SessionState& s) {
  s.line.messages = !s.line.messages;
  announce(s, "MESSAGES", s.line.messages);
  return go(Step::LoopTop);
}

// While a transmission holds channel 3 the printer is not opened: its file
// stays where it is, and printout starts, with its "Print init.", when the
// transmission has ended.
Next printout_toggle(SessionState& s) {
  set_printout(s, !s.printout.on);
  if (s.printout.on) {
    announce(s, "PRINTOUT", true);
    if (!s.printout.init_owed) open_printer(s);
    return go(Step::LoopTop);
  }
  beep(s.dev);
  screen_put_line(s.dev, "");
  file_close(s.dev, kPrintChannel);
  screen_put_line(s.dev, "===PRINTOUT OFF===");
  resume_printout(s);
  return go(Step::LoopTop);
}

Next exit_confirmation(SessionState& s) {
  beep(s.dev);
  screen_clear(s.dev);
  screen_put_line(s.dev, "===EXIT TO DOS===");
  screen_put_line(s.dev, "");
  screen_put_line(s.dev, "WARNING!  If you proceed you will terminate the program.");
  screen_put(s.dev, "Do you want to do this (y/n)?");
  if (answer_is_yes(s)) return go(Step::ExitProgram);
  put_proceed(s);
  return go(Step::LoopTop);
}

// The working drive changes for this run; the setting stays as it is.
Next logged_drive(SessionState& s) {
  beep(s.dev);
  screen_put_line(s.dev, "");
  screen_put_line(s.dev, "===SPECIFY LOGGED DRIVE===");
  screen_put_line(s.dev, "Current default for file specs: " + s.work.logged_drive);
  screen_put(s.dev, "New default: ");
  read_reply(s, 2);
  if (!s.prompt.reply.empty()) s.work.logged_drive = std::string(1, s.prompt.reply[0]) + ":";
  put_proceed(s);
  return go(Step::LoopTop);
}

// A reply that is no number gives 0, which switches the alarm off.
Next margin_width_alarm(SessionState& s) {
  beep(s.dev);
  screen_put_line(s.dev, "===SPECIFY WIDTH ALARM===");
  screen_put_line(s.dev, "Current setting for right margin:" + number_field(s.work.margin_width));
  screen_put(s.dev, "New setting: ");
  read_reply(s, 3);
  if (!s.prompt.reply.empty()) s.work.margin_width = whole_number(s.prompt.reply);
  put_proceed(s);
  return go(Step::LoopTop);
}

Next clear_screen(SessionState& s) {
  screen_put(s.dev, "\x0c\r");
  restore_status(s);
  return go(Step::LoopTop);
}

Next build_code(SessionState& s) {
  screen_put_line(s.dev, kBuildCode);
  return go(Step::LoopTop);
}

}  // namespace qv
