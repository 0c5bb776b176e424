#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/ansi_state.h"
#include "core/function_key_table.h"
#include "core/line_record.h"
#include "core/settings_table.h"
#include "core/terminal_modes.h"
#include "devices/devices.h"
#include "devices/zmodem_start.h"

namespace qv {

// The working values the settings give, derived from them whenever they are
// loaded, saved or edited (settings/). The terminal changes some of them for
// the run, until the settings are applied again: the logged drive and the
// margin (Alt-L, Alt-W) and the normal colours (a remote's colour codes).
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

// The command keys (program/): the scan code of the last one (PgDn kept as
// 19, PgUp as 20).
struct CommandState {
  int code = 0;
};

// The Alt-= dialogue while it is open: the question it asks, the key
// chosen and the text typed so far.
struct AltKeyDialogue {
  enum class Phase { KeyNumber, Text };
  Phase phase = Phase::KeyNumber;
  int key = 0;  // 1-10: Alt-1 .. Alt-9, Alt-0
  std::string text;
};

// The terminal loop's typing, the Alt-key strings, a key held for the loop
// and how much of a ZMODEM sender's opening the received text has shown so
// far (terminal/).
struct TerminalState {
  int typed_column = 0;
  bool alt_entry_pending = false;
  std::array<std::string, 10> alt_strings;  // Alt-1 .. Alt-9, Alt-0
  AltKeyDialogue alt_entry;
  ZmodemStartScan zmodem_start;
  // A key that ended what a remote held the keyboard with (its tune, the
  // line it asked for) while a block was shown: the loop takes it next.
  std::string held_key;
};

// Printout (session/, the channels): on or off, and the text received or
// typed that waits for a line end before it is printed.
struct PrintoutState {
  bool on = false;
  // Printout went on while a transmission held channel 3: the "Print init."
  // text goes to the printer when it opens there.
  bool init_owed = false;
  std::string buffer;
};

// What is known of the open line beyond its settings (session/): an XOFF
// sent that an XON must follow, whether the user has been told that the
// line is not open, how often it has been opened, and what the watch for
// the modem's results keeps of the text received.
struct LineStatus {
  bool xoff_sent = false;
  bool down_told = false;
  int openings = 0;
  ResultWatch results;
};

// The reply being edited and the cursor place a dialogue on row 25 puts
// back (session/: the reply editor and the status line; a dialogue may set
// the reply, or the place, before it calls them).
struct PromptState {
  std::string reply;
  int reply_limit = 255;
  int saved_row = 1;
  int saved_col = 1;
};

enum class TransmitMode { Plain, Paced, Binary, Xmodem, Ymodem, Zmodem };

// The batch protocols of a receipt (=Y, =Z) and of a transmission.
enum class BatchProtocol { None, Ymodem, Zmodem };

// The file prompt (transfer/): the reply it took last (drive and name, no
// option), the reply each command accepted last, its option included, and
// the file a view reads.
struct FilePromptState {
  std::string file_reply;
  std::string last_receive;
  std::string last_transmit;
  std::string last_view;
  std::string view_file_name;
};

// A receipt (transfer/): a text capture, or an XMODEM receipt when the
// receive option was =X, or a batch receipt (=Y, =Z, or a ZMODEM download
// that started by itself).
struct CaptureState {
  bool active = false;
  bool xmodem = false;
  BatchProtocol batch = BatchProtocol::None;
  std::string file_name;
};

// A transmission (transfer/), kept between blocks.
struct TransmitState {
  bool active = false;
  TransmitMode mode = TransmitMode::Plain;
  std::string file_name;
  std::string pace_text;  // what a paced line waits for after =P
  double pace_value = 0;  // seconds to pause after a paced line instead

  int64_t file_size = 0;
  int64_t block_number = 0;
  double bytes_per_minute = 0;
  bool xoff_hold = false;
  int text_row = 1;  // where the sent text goes on after the status line
  int text_col = 1;
  std::string pace_key;          // the last key a paced wait read
  std::string pace_rest;         // a paced block's lines still to send after a command
  bool command_pending = false;  // a paced wait read a command key
  // Keys typed while the line had not drained, read where the transmission
  // reads its next key; and the transmit command typed meanwhile.
  std::vector<std::string> held_keys;
  bool end_asked = false;
};

// The waits of the XMODEM transfers (transfer/): the interval timer, the
// user's Alt-R or Alt-T read during a wait (or Alt-H, which cancels as they
// do and then asks to hang up), and what the remote said meanwhile.
struct XmodemState {
  int start_seconds = 0;  // time of day, in whole seconds
  int64_t start_us = 0;   // the clock at the start, so a wait can sleep most of the interval
  int intervals = 0;      // counted since the wait began
  bool cancel_asked = false;
  bool hang_up_asked = false;
  // The call under the transfer has ended, and the text of the remote (and
  // of its modem) that the transfer read but that was not its own: the
  // terminal shows it once the transfer is over.
  bool call_lost = false;
  std::string remote_text;
};

// A download of this run that was cut short: offered again with the same
// name and size, it goes on where it stopped.
struct CutDownload {
  std::string offered_name;  // as the sender gave it
  int64_t size = -1;
  std::string kept_as;  // drive and name here
};

// The batch transfers (transfer/): the files a transmission sends, found by
// the pattern typed at the file prompt, and the downloads cut short.
struct BatchState {
  std::vector<std::string> send_list;
  std::vector<CutDownload> cut;
};

// What the host asked of the program at its start (program/): the
// emulation the terminal starts in, and whether a ZMODEM sender's opening
// starts a receipt.
struct ProgramOptions {
  EmulationChoice emulation;
  bool auto_download = true;
};

// The directory's page and header texts, and the call last dialled
// (dialing/).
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

// The function-key directory (keys/): the key group shown, 0 before the
// first visit; it stays as the user left it.
struct KeyDirectoryState {
  int page = 0;
};

// Start-up (program/): the defaults file has been rebuilt and the line not opened
// since; and whether the opening of the line now running is that first one.
struct StartupState {
  bool defaults_reinitialised = false;
  bool line_open_after_reinit = false;
  bool terminal_started = false;  // start-up has handed over to the terminal once
  bool loading_keys = false;      // start-up step 8 is loading the function keys
};

// The one record of working state, shared by every part of the program.
// Any part may read any record. Each is written by the folder named beside
// it, and by start-up, which gives them all their first values; where others
// write one too, its comment says so. The open line's settings are shared:
// the session layer sets them from the defaults, and the features that
// change the open line write them (a dialled entry and the parameters menu,
// Alt-E and Alt-M, the file prompt turning stripping off for XMODEM).
struct SessionState {
  explicit SessionState(Devices& devices) : dev(devices) {}
  SessionState(const SessionState&) = delete;
  SessionState& operator=(const SessionState&) = delete;

  Devices& dev;

  Settings settings;               // settings/
  WorkingValues work;              // settings/
  LineSettings line;               // the open line: see above
  LineStatus line_status;          // session/
  PromptState prompt;              // session/
  PrintoutState printout;          // session/
  FunctionKeyTable function_keys;  // keys/

  CommandState command;          // program/
  TerminalState term;            // terminal/
  ScreenCodeState screen_codes;  // terminal/
  SplitLine split;               // terminal/
  Ibm3101State ibm3101;          // terminal/
  AnsiState ansi;                // terminal/
  ReviewState review;            // terminal/

  FilePromptState file_prompt;      // transfer/
  CaptureState capture;             // transfer/
  TransmitState transmit;           // transfer/
  XmodemState xmodem;               // transfer/
  BatchState batch;                 // transfer/
  DialingState dialing;             // dialing/
  KeyDirectoryState key_directory;  // keys/
  StartupState startup;             // program/
  ProgramOptions options;           // program/: the host's choices

  // The non-recoverable report, handed to the program's caller at the end:
  // the recovery's (session/), or the driver's for a failure of a rule.
  std::string exit_report;
};

}  // namespace qv
