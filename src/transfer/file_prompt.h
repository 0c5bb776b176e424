#pragma once

#include <string>
#include <string_view>

#include "core/next.h"
#include "devices/scan_codes.h"

namespace qv {

struct SessionState;

// The commands that ask for a file, by the scan codes of their keys.
enum class FileCommand {
  Receive = scan::kAltR,
  Transmit = scan::kAltT,
  View = scan::kAltV,
  Delete = scan::kAltY,
};

// Asks for a file until one opens (true: it is open on the command's channel
// and the command's file name is set) or the user cancels (false: the
// cancel is written and the command ends at the terminal loop's top).
bool prompt_file_reply(SessionState& s, FileCommand command);

// The option after "=" of the prompt's reply, as it sets the transfer mode,
// XMODEM receive and the pacing.
void apply_file_option(SessionState& s, FileCommand command, std::string_view option);

// "B: drive avail. space = ..." or, for a drive that is not ready, the
// recovery's line.
void show_drive_space(SessionState& s, std::string_view drive);
// The names matching a pattern, six to a row.
void list_files(SessionState& s, std::string_view pattern);

// A number written as a number with single precision: seven significant
// digits, exponent form from 10,000,000 on (" 1.048576E+07 ").
std::string single_number_field(double value);

}  // namespace qv
