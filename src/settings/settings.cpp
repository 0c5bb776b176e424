#include "settings/settings.h"

#include <algorithm>

#include "core/channels.h"
#include "core/places.h"
#include "core/session_state.h"
#include "devices/ascii.h"
#include "devices/devices.h"
#include "devices/numeric_text.h"
#include "session/line_settings.h"
#include "session/recover.h"
#include "settings/settings_items.h"

namespace qv {

namespace {

std::string& value(Settings& s, int n) { return s.entry[n].value; }

// A Y/N entry: "Y" in any case is on; anything else is stored back as "N".
bool parse_switch(Settings& s, int n) {
  value(s, n) = ascii_upper(value(s, n));
  if (value(s, n) == "Y") return true;
  value(s, n) = "N";
  return false;
}

// A character code entry of a strip pair: 0 when out of 0-255 or not a
// number, and then stored back as "0".
int parse_code(Settings& s, int n) {
  double number = numeric_value(value(s, n));
  int code = number < 0 || number > 255 ? 0 : whole_number(number);
  if (code > 255) code = 0;
  if (code == 0) value(s, n) = "0";
  return code;
}

// Only the pairs with a strip character are kept, packed from slot 1 up in
// the order of their entries, so that a gap (Strip #1 empty, Strip #2 set)
// neither drops the later pair nor strips NULs.
void parse_strips(Settings& s, LineSettings& line) {
  const int strip_entries[] = {setting::kStrip1, setting::kStrip2, setting::kStrip3};
  int strip_codes[3];
  for (int i = 0; i < 3; ++i) strip_codes[i] = parse_code(s, strip_entries[i]);
  line.strip_count = 0;
  line.strips = {};
  for (int i = 0; i < 3; ++i) {
    int replace_code = parse_code(s, strip_entries[i] + 1);
    if (strip_codes[i] == 0) continue;
    StripPair& pair = line.strips[static_cast<size_t>(line.strip_count++)];
    pair.strip_char = static_cast<char>(strip_codes[i]);
    pair.replacement = replace_code == 0 ? "" : std::string(1, static_cast<char>(replace_code));
  }
}

void parse_line_defaults(Settings& s, LineSettings& line) {
  line.baud = value(s, setting::kBaud);
  line.parity = value(s, setting::kParity);
  line.data_bits = value(s, setting::kDataBits);
  line.stop_bits = value(s, setting::kStopBits);
  line.echo = parse_switch(s, setting::kEcho);
  line.messages = parse_switch(s, setting::kMessages);
  parse_strips(s, line);
  const std::string& pacing = value(s, setting::kPacing);
  line.pacing_option = pacing.empty() ? "" : "=P" + pacing;
}

// Colour numbers the screen accepts: foreground 0-31 (16 and up blink),
// background 0-15 (shown as 0-7).
int colour(Settings& s, int n, int highest) {
  return std::clamp(whole_number(value(s, n)), 0, highest);
}

void parse_terminal_values(Settings& s, WorkingValues& w) {
  std::string& drive = value(s, setting::kLoggedDrive);
  drive = drive.substr(0, 1) + ":";
  w.logged_drive = drive;
  w.margin_width = whole_number(value(s, setting::kMarginWidth));
  w.screendump_file = value(s, setting::kScreendumpFile);
  w.redial_delay = whole_number(value(s, setting::kRedialDelay));
  // The modem answers in capitals; the prompt is compared as it is kept.
  value(s, setting::kConnectPrompt) = ascii_upper(value(s, setting::kConnectPrompt));
  w.connect_prompt = value(s, setting::kConnectPrompt);
  value(s, setting::kHelpLine) = ascii_upper(value(s, setting::kHelpLine));
  w.help_line_on = value(s, setting::kHelpLine) != "N";
  w.foreground = colour(s, setting::kForeground, 31);
  w.background = colour(s, setting::kBackground, 15);
  w.highlight = colour(s, setting::kHighlight, 31);
  w.print_port = value(s, setting::kPrintPort);
  w.print_init = value(s, setting::kPrintInit);
}

// "com1:" opens COM1 as "COM1:" does, so the registers must be COM1's too:
// a port name is kept in capitals; a device path is kept as typed.
void normalise_port_name(std::string& port) {
  std::string upper = ascii_upper(port);
  if (upper == "COM1:" || upper == "COM2:") port = upper;
}

void parse_port_values(Settings& s, WorkingValues& w) {
  normalise_port_name(value(s, setting::kCommPort));
  w.comm_port = value(s, setting::kCommPort);
  bool com1 = w.comm_port == "COM1:";
  w.uart_status_register = com1 ? 0x3FD : 0x2FD;
  w.uart_control_register = com1 ? 0x3FB : 0x2FB;
  w.comm_init = value(s, setting::kCommInit);
  w.line_default.param_string = w.comm_port + value(s, setting::kBaud) + "," +
                                value(s, setting::kParity) + "," + value(s, setting::kDataBits) +
                                "," + value(s, setting::kStopBits) + w.comm_init;
  w.modem_init = value(s, setting::kModemInit);
  w.cr_substitute = value(s, setting::kCrSubstitute).substr(0, 1);
}

// The printer's width is set on the device itself; a device or width that
// cannot be used leaves the width as it was.
void apply_print_width(SessionState& s) {
  run_recovering(s, Step::AfterPrintWidth, [&] {
    PlaceScope at(s.dev, place::kPrintWidth);
    printer_width(s.dev, s.work.print_port, whole_number(value(s.settings, setting::kPrintWidth)));
  });
}

}  // namespace

WorkingValues parse_working_values(Settings& settings) {
  WorkingValues w;
  parse_line_defaults(settings, w.line_default);
  parse_terminal_values(settings, w);
  parse_port_values(settings, w);
  return w;
}

void parse_settings(SessionState& s) {
  s.work = parse_working_values(s.settings);
  apply_print_width(s);
  reset_line_settings(s);
}

LoadResult load_settings(SessionState& s) {
  Devices& dev = s.dev;
  {
    PlaceScope at(dev, place::kDefaultsOpen);
    file_open(dev, kDefaultsChannel, kDefaultsFile, FileMode::Input);
  }
  PlaceScope at(dev, place::kDefaultsRead);
  ItemReader reader{[&dev] {
    return file_at_end(dev, kDefaultsChannel) ? -1 : file_read_char(dev, kDefaultsChannel);
  }};
  auto item = [&] {
    std::optional<std::string> text = read_item(reader);
    if (!text) raise_failure(dev, fail::kInputPastEnd);
    return *text;
  };
  if (item() != kFileMarker) return LoadResult::Damaged;
  for (int n = 1; n <= kSettingCount; ++n) {
    s.settings.entry[n].label = item();
    s.settings.entry[n].value = item();
  }
  if (item() != kFileMarker) return LoadResult::Damaged;
  file_close(dev, kDefaultsChannel);
  parse_settings(s);
  return LoadResult::Loaded;
}

void save_settings(SessionState& s) {
  Devices& dev = s.dev;
  line_close(dev);
  for (int n = 1; n <= kSettingCount; ++n) {
    s.settings.entry[n].label = file_safe_text(s.settings.entry[n].label);
    s.settings.entry[n].value = file_safe_text(s.settings.entry[n].value);
  }
  // The bytes a sequential file of these lines would hold, end mark included,
  // written in one piece so that a full disk cannot leave half of them.
  const std::string marker = settings_marker_line() + "\r\n";
  std::string file = marker;
  for (int n = 1; n <= kSettingCount; ++n) {
    const SettingEntry& e = s.settings.entry[n];
    file.append(settings_line(e.label, e.value)).append("\r\n");
  }
  file.append(marker).push_back('\x1a');
  file_close(dev, kDefaultsChannel);
  file_save(dev, kDefaultsFile, file);
  parse_settings(s);
}

void reset_settings(SessionState& s) {
  for (int n = 1; n <= kSettingCount; ++n) s.settings.entry[n] = builtin_setting(n);
  save_settings(s);
}

}  // namespace qv
