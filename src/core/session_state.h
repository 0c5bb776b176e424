#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/function_key_table.h"
#include "core/line_record.h"
#include "core/settings_table.h"
#include "core/terminal_modes.h"
#include "devices/devices.h"

namespace qv {

// The working values the settings give, derived from them whenever they are
// loaded, saved or edited (the settings' own parse owns this record).
struct WorkingValues {
  LineSettings line_default;
  int foreground = 7;
  int background = 0;
  int highlight = 15;
  int margin_width = 70;
  std::string logged_drive = "B:";
  std::string cr_substitute = "}";
  bool help_line_on = true;
  std::string print_port = "LPT1:";
  std::string print_init;
  std::string screendump_file = "B:SCRNDUMP.QVN";
  int redial_delay = 20;
  std::string connect_prompt = "CONNECT";
  std::string comm_port = "COM1:";
  std::string comm_init = ",CS,DS";
  std::string modem_init;
  int uart_status_register = 0x3FD;
  int uart_control_register = 0x3FB;
};

// The terminal loop and its command keys.
struct TerminalState {
  // The scan code of the last command key (PgDn kept as 19, PgUp as 20): the
  // file commands read it to know which of them is running.
  int command_code = 0;
  bool printout_on = false;
  std::string print_buffer;
  int typed_column = 0;
  bool xoff_sent = false;
  bool alt_entry_pending = false;
  std::array<std::string, 10> alt_strings;  // Alt-1 .. Alt-9, Alt-0
  bool line_down_told = false;              // the user knows the line is not open
};

// The prompt and status line: the reply being edited, the status text, and
// the cursor place a dialogue on row 25 puts back.
struct PromptState {
  std::string status_text;
  std::string reply;
  int reply_limit = 255;
  int saved_row = 1;
  int saved_col = 1;
};

enum class TransmitMode { Plain, Paced, Binary, Xmodem };

// Capture and transmission.
struct TransferState {
  bool capture_active = false;
  bool xmodem_receive = false;
  bool transmit_active = false;
  TransmitMode transmit_mode = TransmitMode::Plain;
  bool command_pending = false;
  std::string capture_file_name;
  std::string transmit_file_name;
};

// The interval timer of the XMODEM transfers' waits.
struct XmodemTimer {
  int start_seconds = 0;  // time of day, in whole seconds
  int64_t start_us = 0;   // the clock at the start, so a wait can sleep most of the interval
  int intervals = 0;      // counted since the wait began
};

struct DialingState {
  std::string last_number;
  std::string call_start = "--";
};

// The set-defaults editor.
struct EditorState {
  bool accepted = true;  // the new defaults have been accepted by the line
};

// Start-up: the defaults file has been rebuilt and the line not opened
// since; and whether the opening of the line now running is that first one.
struct StartupState {
  bool defaults_reinitialised = false;
  bool line_open_after_reinit = false;
};

// The one record of working state, shared by every part of the program.
struct SessionState {
  explicit SessionState(Devices& devices) : dev(devices) {}
  SessionState(const SessionState&) = delete;
  SessionState& operator=(const SessionState&) = delete;

  Devices& dev;

  Settings settings;
  WorkingValues work;
  LineSettings line;  // the open line
  FunctionKeyTable function_keys;

  TerminalState term;
  PromptState prompt;
  ScreenCodeState screen_codes;
  SplitLine split;
  Ibm3101State ibm3101;

  TransferState transfer;
  XmodemTimer xmodem;
  DialingState dialing;
  EditorState editor;
  StartupState startup;

  // The non-recoverable report, handed to the program's caller at the end.
  std::string exit_report;
};

}  // namespace qv
