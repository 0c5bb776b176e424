#pragma once

#include <array>
#include <string>

#include "core/function_key_table.h"
#include "core/line_record.h"
#include "core/settings_table.h"
#include "core/terminal_modes.h"
#include "devices/devices.h"

namespace qv {

// The one record of working state, shared by every part of the program.
struct SessionState {
  explicit SessionState(Devices& devices) : dev(devices) {}
  SessionState(const SessionState&) = delete;
  SessionState& operator=(const SessionState&) = delete;

  Devices& dev;

  Settings settings;
  LineSettings line;          // the open line
  LineSettings line_default;  // from the settings
  FunctionKeyTable function_keys;
  ScreenCodeState screen_codes;
  SplitLine split;
  Ibm3101State ibm3101;

  // Terminal.
  // The scan code of the last command key (PgDn kept as 19, PgUp as 20): the
  // file commands read it to know which of them is running.
  int command_code = 0;
  bool printout_on = false;
  std::string print_buffer;
  int typed_column = 0;
  bool xoff_sent = false;
  bool alt_entry_pending = false;
  std::array<std::string, 10> alt_strings;  // Alt-1 .. Alt-9, Alt-0
  int saved_row = 1;
  int saved_col = 1;
  std::string status_text;
  std::string reply;
  int reply_limit = 255;
  bool line_down_told = false;  // the user knows the line is not open

  // Working values of the settings.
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

  // Files and transfers.
  bool capture_active = false;
  bool xmodem_receive = false;
  bool transmit_active = false;
  std::string transmit_mode;  // "", "P", "B" or "X"
  bool command_pending = false;
  std::string capture_file_name;
  std::string transmit_file_name;

  // Dialing.
  std::string last_number;
  std::string call_start = "--";

  // Set-defaults editor: the new defaults have been accepted by the line.
  bool editor_accepted = true;

  // Start-up: the defaults file has been rebuilt and the line not opened
  // since; and whether the opening of the line now running is that first one.
  bool defaults_reinitialised = false;
  bool line_open_after_reinit = false;

  // The non-recoverable report, handed to the program's caller at the end.
  std::string exit_report;
};

}  // namespace qv
