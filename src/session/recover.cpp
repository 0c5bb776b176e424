#include "session/recover.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "core/places.h"
#include "core/session_state.h"
#include "devices/devices.h"
#include "devices/numeric_text.h"
#include "session/channels.h"
#include "session/line_settings.h"
#include "session/reply.h"
#include "session/status_line.h"

namespace qv {

namespace {

constexpr int kAnyPlace = -1;

bool is_startup_defaults_place(int p) {
  return p == place::kDefaultsOpen || p == place::kDefaultsRead || p == place::kDefaultsDelete ||
         p == place::kDefaultsWrite;
}

using Action = Next (*)(SessionState&, const DeviceError&);

struct Rule {
  std::vector<int> numbers;  // empty: any number
  int place;                 // kAnyPlace: any place
  bool (*when)(const SessionState&);
  Action act;
};

// The receive option stays set when its prompt is given up after a failed
// open; only a receipt that has begun is running. A YMODEM or ZMODEM receipt
// owns the same two continuations as an XMODEM one.
bool xmodem_receiving(const SessionState& s) {
  return (s.capture.xmodem || s.capture.batch != BatchProtocol::None) && s.capture.active;
}

Next disk_not_ready_at_probe(SessionState& s, const DeviceError&) {
  screen_put_line(s.dev, "DISK NOT READY!");
  return go(Step::AfterFreeSpace);
}

Next probe_done(SessionState&, const DeviceError&) { return go(Step::FreeSpace); }
Next defaults_missing(SessionState&, const DeviceError&) { return go(Step::DefaultsRebuild); }
Next defaults_unreadable(SessionState&, const DeviceError&) { return go(Step::StartupStep4); }
Next print_width_refused(SessionState&, const DeviceError&) { return go(Step::AfterPrintWidth); }

// Start-up run again after drive trouble, its port gone since the terminal
// ran: the stored parameters are not to blame, so the defaults stay and the
// line stays closed until Alt-P opens it.
Next startup_line_failed(SessionState& s, const DeviceError&) {
  if (s.startup.terminal_started) {
    line_seen_open(s);
    return go(Step::StartupHandOver);
  }
  if (s.startup.line_open_after_reinit) return go(Step::NoSerialPort);
  return go(Step::StartupStep4);
}

Next printer_out_of_paper(SessionState& s, const DeviceError& e) {
  beep(s.dev);
  show_alert(s, "CHECK PRINTER");
  set_printout(s, false);
  return go(e.place == place::kPrintoutOn ? Step::LoopTop : Step::EndOfFlush);
}

Next editor_line_refused(SessionState& s, const DeviceError&) {
  beep(s.dev);
  screen_locate(s.dev, 22, 1);
  screen_put(s.dev, std::string(79, ' '));
  screen_locate(s.dev, 22, 31);
  screen_put(s.dev, "*** Invalid Communication Parameter.  TRY AGAIN.");
  return go(Step::EditorDisplay);
}

Next entry_params_refused(SessionState& s, const DeviceError&) {
  beep(s.dev);
  screen_locate(s.dev, 20, 1);
  screen_put_line(s.dev, "*** Invalid parameters for entry #" + s.prompt.reply);
  return go(Step::RevisePrompt);
}

Next entry_strips_refused(SessionState& s, const DeviceError&) {
  beep(s.dev);
  screen_locate(s.dev, 20, 1);
  screen_put_line(s.dev, "*** Invalid stripping for entry #" + s.prompt.reply);
  return go(Step::RevisePrompt);
}

Next timed_out(SessionState& s, const DeviceError&) {
  show_alert(s, "TIMEOUT");
  if (s.printout.on) {
    printout_off(s);
    show_alert(s, "PRINTOUT OFF");
    return go(Step::EndOfFlush);
  }
  show_alert(s, "CHECK MODEM");
  return go(Step::LoopTop);
}

Next line_noise(SessionState& s, const DeviceError&) {
  show_alert(s, "");
  return go(xmodem_receiving(s) ? Step::ReceiverWait : Step::LoopTop);
}

Next overflow(SessionState& s, const DeviceError&) {
  send_xoff(s);
  show_alert(s, "OVERFLOW");
  if (s.printout.on) {
    show_alert(s, "PRINTOUT OFF");
    printout_off(s);
  }
  return go(Step::LoopTop);
}

Next files_not_found(SessionState& s, const DeviceError&) {
  beep(s.dev);
  put_message_line(s, "*** File(s) not found. Try again.");
  return go(Step::AfterFileList);
}

Next receiver_disk_full(SessionState& s, const DeviceError&) {
  beep(s.dev);
  put_message_line(s, "*** DISK IS FULL");
  return go(Step::ReceiverCancel);
}

// A full disk while start-up writes its files: the built-in defaults, or the
// empty function keys, serve from memory and start-up goes on, so the program
// is whole even where it cannot save anything. The same for the defaults
// editor's save: its changes hold for the run and the editor goes on.
Next disk_full(SessionState& s, const DeviceError& e) {
  beep(s.dev);
  screen_put_line(s.dev, "");
  screen_put_line(s.dev, "===DISK IS FULL===");
  if (e.place == place::kDefaultsWrite) return go(Step::DefaultsInMemory);
  if (e.place == place::kEditorSave) return go(Step::EditorDisplay);
  if (e.place == place::kKeyFile && s.startup.loading_keys) return go(Step::StartupStep9);
  return go(s.capture.active ? Step::ReceiveCommand : Step::EndOfDump);
}

Next dump_not_opened(SessionState& s, const DeviceError&) {
  screen_locate(s.dev, 1, 40);
  set_bright_colours(s);
  screen_put(s.dev, "***CAN'T OPEN " + s.work.screendump_file + "***");
  set_normal_colours(s);
  screen_locate(s.dev, s.prompt.saved_row, s.prompt.saved_col);
  return go(Step::EndOfDump);
}

Next spec_not_opened(SessionState& s, const DeviceError& e) {
  beep(s.dev);
  put_message_line(s, "*** " + file_error_text(e.number) + " Try again.");
  return go(Step::SpecPrompt);
}

Next spec_too_many_files(SessionState& s, const DeviceError& e) {
  put_message_line(s, "*** Either too many files, or");
  return spec_not_opened(s, e);
}

Next drive_trouble(SessionState& s, const DeviceError& e) {
  beep(s.dev);
  put_message_line(s, "*** Can't read/write file in the default drive.");
  put_message_line(s, "Correct and hit any key to resume..");
  wait_for_key(s.dev);
  if (is_startup_defaults_place(e.place)) return go(Step::StartupStep3);
  screen_clear(s.dev);
  return go(Step::StartupStep8);
}

// Once the terminal runs, a port that does not open (a device unplugged and
// not back yet) leaves the line closed and the session going: the user can
// open it again with Alt-P when it is back.
Next no_serial_port(SessionState& s, const DeviceError&) {
  if (!s.startup.terminal_started) return go(Step::NoSerialPort);
  beep(s.dev);
  show_alert(s, "LINE NOT OPEN");
  return go(Step::LoopTop);
}
Next view_ended(SessionState&, const DeviceError&) { return go(Step::NextViewRow); }

// The dialing directory's file cannot be what it must (a folder of that name,
// a FIFO, a device, a link to nowhere): the user hears what and why, and the
// terminal goes on, as it would without a directory.
Next directory_not_opened(SessionState& s, const DeviceError& e) {
  beep(s.dev);
  put_message_line(s, "*** Can't open " + (e.detail.empty() ? "the dialing directory" : e.detail));
  return go(Step::LoopTop);
}

// In order: the first that matches is applied.
const std::vector<Rule>& rules() {
  // clang-format off
  static const std::vector<Rule> table = {
      {{fail::kDiskNotReady}, place::kDriveProbe, nullptr, disk_not_ready_at_probe},
      {{}, place::kDriveProbe, nullptr, probe_done},
      {{}, place::kDefaultsOpen, nullptr, defaults_missing},
      {{}, place::kDefaultsRead, nullptr, defaults_unreadable},
      {{}, place::kPrintWidth, nullptr, print_width_refused},
      {{}, place::kStartupLineOpen, nullptr, startup_line_failed},
      {{fail::kOutOfPaper}, kAnyPlace, nullptr, printer_out_of_paper},
      {{}, place::kEditorLineReopen, nullptr, editor_line_refused},
      {{fail::kBadFileName}, place::kEntryLineOpen, nullptr, entry_params_refused},
      {{}, place::kEntryStrips, nullptr, entry_strips_refused},
      {{fail::kTimeout}, kAnyPlace, nullptr, timed_out},
      {{fail::kDeviceIo}, kAnyPlace, nullptr, line_noise},
      {{fail::kBufferOverflow}, kAnyPlace, nullptr, overflow},
      {{}, place::kFileList, nullptr, files_not_found},
      {{fail::kDiskFull}, kAnyPlace, xmodem_receiving, receiver_disk_full},
      {{fail::kDiskFull}, kAnyPlace, nullptr, disk_full},
      {{}, place::kDumpOpen, nullptr, dump_not_opened},
      {{fail::kTooManyFiles}, place::kSpecOpen, nullptr, spec_too_many_files},
      {{}, place::kSpecOpen, nullptr, spec_not_opened},
      {{fail::kTooManyFiles, fail::kWriteProtected, fail::kDiskNotReady}, kAnyPlace, nullptr, drive_trouble},
      {{fail::kDeviceUnavailable}, kAnyPlace, nullptr, no_serial_port},
      {{fail::kInputPastEnd}, place::kViewRead, nullptr, view_ended},
      {{}, place::kDirectoryOpen, nullptr, directory_not_opened},
      {{}, kAnyPlace, nullptr, report_fatal},
  };
  // clang-format on
  return table;
}

// Every failure of the printer, whatever its number (a print port that names
// no device, a print file that cannot be written), is taken as its time-out:
// printout goes off and the session goes on. Out of paper keeps its own rule.
DeviceError as_seen(const SessionState& s, const DeviceError& e) {
  bool printing = e.place == place::kPrintoutOn || e.place == place::kPrintout ||
                  (e.place == place::kResumePrintout && !s.transmit.active);
  if (!printing || e.number == fail::kOutOfPaper) return e;
  return DeviceError{fail::kTimeout, e.place, e.detail};
}

bool matches(const Rule& rule, const SessionState& s, const DeviceError& e) {
  bool number = rule.numbers.empty() ||
                std::find(rule.numbers.begin(), rule.numbers.end(), e.number) != rule.numbers.end();
  bool where = rule.place == kAnyPlace || rule.place == e.place;
  return number && where && (!rule.when || rule.when(s));
}

}  // namespace

int matching_rule(const SessionState& s, const DeviceError& error) {
  const auto& table = rules();
  DeviceError seen = as_seen(s, error);
  for (size_t i = 0; i < table.size(); ++i) {
    if (matches(table[i], s, seen)) return static_cast<int>(i) + 1;
  }
  return static_cast<int>(table.size());
}

Next recover(SessionState& s, const DeviceError& error) {
  const Rule& rule = rules()[static_cast<size_t>(matching_rule(s, error) - 1)];
  try {
    return rule.act(s, as_seen(s, error));
  } catch (const DeviceError& again) {
    throw UnhandledFailure{again.number, again.place, again.detail};
  }
}

std::string file_error_text(int number) {
  switch (number) {
    case fail::kBadFileNumber:
    case fail::kBadFileName:
    case fail::kTooManyFiles: return "Not a valid file name.";
    case fail::kFileNotFound: return "File not found.";
    case fail::kWriteProtected: return "Disk is write protected.";
    case fail::kDiskNotReady: return "Check disk drive.";
    case fail::kMediaError: return "Disk media error.";
    default: return "";
  }
}

std::string fatal_report_text(const DeviceError& error) {
  return " Sorry, NON-RECOVERABLE ERROR " + number_text(error.number) + " at line" +
         number_text(error.place);
}

// The line left for the terminal after the program: the report as the screen
// showed it, and what the device said about the failure (a file and why).
std::string exit_report_text(const DeviceError& error) {
  std::string text = fatal_report_text(error);
  if (!error.detail.empty()) text += " (" + error.detail + ")";
  return text;
}

Next report_fatal(SessionState& s, const DeviceError& error) {
  file_close_all(s.dev);
  line_close(s.dev);
  beep(s.dev);
  show_status(s, fatal_report_text(error));
  s.exit_report = exit_report_text(error);
  return Next{Step::Exit, {}, 1};
}

}  // namespace qv
