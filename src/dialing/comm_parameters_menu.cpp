/*
 * Lets the user pick one of four fixed line settings, restore the defaults or leave things as they
 * are. The menu loops on single keys until one is accepted; a choice that changes the line updates
 * the settings in the session state, reopens the line and prints a summary. That summary is also
 * what the menu shows first, and it reads the session's param_string, so the string has to be
 * current before it is printed.
 */
#include "dialing/comm_parameters_menu.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/places.h"
#include "core/session_state.h"
#include "devices/ascii.h"
#include "devices/devices.h"
#include "devices/numeric_text.h"
#include "session/line_settings.h"
#include "session/reply.h"
#include "session/status_line.h"

namespace qv {

namespace {

struct ParameterSet {
  char key;
  std::string_view baud, parity, data_bits, stop_bits;
};

// Sets are found by key, not by position. The menu text in kOptions repeats these values, so the
// two must be changed together.
constexpr std::array<ParameterSet, 4> kParameterSets = {{
    {'1', "300", "E", "7", "1"},
    {'2', "300", "N", "8", "1"},
    {'3', "1200", "E", "7", "1"},
    {'4', "1200", "N", "8", "1"},
}};

constexpr std::string_view kOptions[] = {
    "Options:",
    "   1 -  300,E,7,1  (text)      2 -  300,N,8,1  (binary)",
    "   3 - 1200,E,7,1  (text)      4 - 1200,N,8,1  (binary)",
    "               F - reset params to defaults",
    "               X - exit to terminal",
};

// The parameters follow a five-character port name such as "COM1:".
constexpr size_t kPortNameLength = 5;
// Room for the longest set, "1200,E,7,1"; whatever follows in the string is cut off.
constexpr size_t kParametersShown = 10;

// Where the parameters begin: after the port name, which is five characters
// except for a port named by its device path ("/dev/ttyUSB0:").
size_t parameters_start(const SessionState& s) {
  const std::string& text = s.line.param_string;
  // A long port name counts only if the string really starts with it; otherwise the five-character
  // offset holds.
  bool named = s.work.comm_port.size() > kPortNameLength && text.starts_with(s.work.comm_port);
  return named ? s.work.comm_port.size() : kPortNameLength;
}

std::string yes_no(bool on) { return on ? "Y" : "N"; }

// A character code right-aligned in three columns.
std::string code3(unsigned char code) {
  char text[8];
  std::snprintf(text, sizeof text, "%3u", static_cast<unsigned>(code));
  return text;
}

std::string strip_line(int number, const StripPair& pair) {
  // An empty replacement shows as 000, while codes are padded with blanks: character 10 replaced
  // by nothing gives "Strip #1 - / 10/000/".
  std::string replacement =
      pair.replacement.empty() ? "000" : code3(static_cast<unsigned char>(pair.replacement[0]));
  return "Strip #" + std::to_string(number) + " - /" +
         code3(static_cast<unsigned char>(pair.strip_char)) + "/" + replacement + "/";
}

// One key, upper-cased; an extended key counts once, with its scan code.
int menu_key(SessionState& s) {
  std::string key = wait_for_key(s.dev);
  // 0 matches no choice, so the menu beeps and waits again.
  if (is_extended(key)) return 0;
  return static_cast<unsigned char>(ascii_upper(key[0]));
}

const ParameterSet* parameter_set(int key) {
  auto at = std::find_if(kParameterSets.begin(), kParameterSets.end(),
                         [&](const ParameterSet& p) { return p.key == key; });
  return at == kParameterSets.end() ? nullptr : &*at;
}

void reopen(SessionState& s) {
  // The scope lasts until this function returns, so it covers the reopening but not the summary
  // printed after it.
  PlaceScope at(s.dev, place::kLineReopen);
  reopen_line(s);
}

// The line reopened with the parameters just chosen, and the summary of them.
void reopen_and_show(SessionState& s, std::string_view heading) {
  reopen(s);
  screen_put_line(s.dev, "");
  screen_put(s.dev, heading);
  show_line_settings(s);
}

void choose_set(SessionState& s, const ParameterSet& set) {
  screen_put_line(s.dev, number_field(set.key - '0'));
  s.line.baud = set.baud;
  s.line.parity = set.parity;
  s.line.data_bits = set.data_bits;
  s.line.stop_bits = set.stop_bits;
  screen_cursor(s.dev, true);
  // The summary prints param_string rather than these four fields, so the string is rebuilt after
  // they are set and before the line is reopened and shown.
  build_param_string(s);
  reopen_and_show(s, "New parameters are: ");
}

void choose_defaults(SessionState& s) {
  screen_put_line(s.dev, "F");
  reset_line_settings(s);
  reopen_and_show(s, "Parameters reset to:");
}

void keep_present(SessionState& s) {
  screen_put_line(s.dev, "X");
  screen_put_line(s.dev, "");
  screen_put_line(s.dev, "(Present parameters still in effect)");
}

// False for a key the menu does not know.
bool take_choice(SessionState& s, int key) {
  if (const ParameterSet* set = parameter_set(key)) {
    choose_set(s, *set);
  } else if (key == 'F') {
    choose_defaults(s);
  } else if (key == 'X') {
    keep_present(s);
  } else {
    // Nothing has been printed or changed at this point, so the caller can simply ask for another
    // key.
    return false;
  }
  return true;
}

}  // namespace

Next comm_parameters_menu(SessionState& s) {
  beep(s.dev);
  screen_clear(s.dev);
  screen_put_line(s.dev, "");
  screen_put_line(s.dev, "===COMMUNICATIONS PARAMETERS===");
  screen_put_line(s.dev, "");
  screen_put(s.dev, "Present parameters: ");
  show_line_settings(s);
  for (std::string_view line : kOptions) screen_put_line(s.dev, line);
  screen_put(s.dev, "Choose: ");
  while (!take_choice(s, menu_key(s))) beep(s.dev);
  screen_put_line(s.dev, kProceed);
  restore_status(s);
  return go(Step::LoopTop);
}

void show_line_settings(SessionState& s) {
  const LineSettings& l = s.line;
  set_reversed_colours(s);
  size_t start = parameters_start(s);
  // substr throws when its start lies past the end, so a string no longer than the port name shows
  // nothing here.
  if (l.param_string.size() > start) {
    screen_put(s.dev, std::string_view(l.param_string).substr(start, kParametersShown));
  }
  set_normal_colours(s);
  screen_put_line(s.dev, "");
  screen_put_line(s.dev, "");
  // The clamp also bounds the loop below, which then reads no entry of strips beyond index 2,
  // whatever the stored count.
  int strips = std::clamp(l.strip_count, 0, 3);
  screen_put_line(s.dev, "Echo-" + yes_no(l.echo) + " Mesg-" + yes_no(l.messages) + " Strip-" +
                             (strips == 0 ? "N" : std::to_string(strips)) + " Pace-" +
                             (l.pacing_option.empty() ? "N" : l.pacing_option));
  for (int i = 1; i <= strips; ++i)
    screen_put_line(s.dev, strip_line(i, l.strips[static_cast<size_t>(i - 1)]));
  screen_put_line(s.dev, "");
}

}  // namespace qv
