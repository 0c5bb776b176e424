#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qv {

// How the host realises the PC's devices: which device each serial port is,
// which directory each drive letter is, where the printer goes. Program
// behaviour itself is configured only through the defaults file and
// dialogues, but for what the host adds to it (the download that starts by
// itself).
struct HostOptions {
  // Per port: a device path, "modem" (the emulated modem), or empty for none.
  std::string com1 = "modem";
  std::string com2;
  std::map<char, std::string> drives;  // upper-case letter -> directory
  std::string printer;                 // a file, or "|command"; empty: one file per LPT device
  bool modem_pacing = false;
  bool auto_download = true;  // a ZMODEM sender's opening starts a receipt
  std::string phone_book;
  std::string sound_file;  // the loudspeaker written to this WAV file; empty: sounded
  bool ansi = false;       // --emulation ansi: the terminal starts in ANSI mode
  bool utf8 = false;       // --charset utf-8: received text is UTF-8, typed text sent so
  bool show_help = false;
  bool show_version = false;
};

struct OptionsResult {
  HostOptions options;
  std::string error;  // one line; empty when the options can be used
};

// Parses and checks the options: targets must exist and be usable, so that
// nothing goes wrong after the screen has been taken over.
OptionsResult parse_host_options(const std::vector<std::string>& args);

std::string host_usage();

}  // namespace qv
