#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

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

// The Alt-= dialogue while it is open: the question it asks, the key
// chosen and the text typed so far.
struct AltKeyDialogue {
  enum class Phase { KeyNumber, Text };
  Phase phase = Phase::KeyNumber;
  int key = 0;  // 1-10: Alt-1 .. Alt-9, Alt-0
  std::string text;
};

// The terminal loop and its command keys.
struct TerminalState {
  // The scan code of the last command key (PgDn kept as 19, PgUp as 20): the
  // file commands read it to know which of them is running.
  int command_code = 0;
  bool printout_on = false;
  // Printout went on while a transmission held channel 3: the "Print init."
  // text goes to the printer when it opens there.
  bool print_init_owed = false;
  std::string print_buffer;
  int typed_column = 0;
  bool xoff_sent = false;
  bool alt_entry_pending = false;
  std::array<std::string, 10> alt_strings;  // Alt-1 .. Alt-9, Alt-0
  AltKeyDialogue alt_entry;
  bool line_down_told = false;  // the user knows the line is not open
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

// The file prompt, capture and transmission.
struct TransferState {
  bool capture_active = false;
  bool xmodem_receive = false;
  bool transmit_active = false;
  TransmitMode transmit_mode = TransmitMode::Plain;
  bool command_pending = false;
  std::string capture_file_name;
  std::string transmit_file_name;
  std::string view_file_name;

  // The reply of the last file prompt (drive and name, no option), and the
  // reply each command accepted last, its option included.
  std::string file_spec;
  std::string last_receive_spec;
  std::string last_transmit_spec;
  std::string last_view_spec;
  std::string pace_text;  // what a paced line waits for after =P
  double pace_value = 0;  // seconds to pause after a paced line instead

  // A transmission between blocks.
  int64_t file_size = 0;
  int64_t block_number = 0;
  double bytes_per_minute = 0;
  bool xoff_hold = false;
  int text_row = 1;  // where the sent text goes on after the status line
  int text_col = 1;
  bool text_moved = false;  // a command wrote meanwhile: go on below it
  std::string pace_key;     // the last key a paced wait read
  std::string pace_rest;    // a paced block's lines still to send after a command
  // Keys typed while the line had not drained, read where the transmission
  // reads its next key; and the transmit command typed meanwhile.
  std::vector<std::string> held_keys;
  bool end_asked = false;
};

// The interval timer of the XMODEM transfers' waits.
struct XmodemTimer {
  int start_seconds = 0;  // time of day, in whole seconds
  int64_t start_us = 0;   // the clock at the start, so a wait can sleep most of the interval
  int intervals = 0;      // counted since the wait began
};

// The directory's page and header texts, and the call last dialled.
struct DialingState {
  int page = 0;  // 1-4 once the directory has been shown
  bool directory_open = false;
  std::string modem_command;  // the header texts as last read from the file
  std::string plus_prefix;
  std::string minus_prefix;
  std::string last_number;
  std::string last_name;
  std::string call_start = "--";  // hh:mm:ss; "--" before any call
};

// The function-key directory: the key group shown, 0 before the first
// visit; it stays as the user left it.
struct KeyDirectoryState {
  int page = 0;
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
  bool terminal_started = false;  // start-up has handed over to the terminal once
  bool loading_keys = false;      // start-up step 8 is loading the function keys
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
  KeyDirectoryState key_directory;
  EditorState editor;
  StartupState startup;

  // The non-recoverable report, handed to the program's caller at the end.
  std::string exit_report;
};

}  // namespace qv
