#pragma once

#include <string_view>

#include "core/next.h"
#include "devices/scan_codes.h"

namespace qv {

struct SessionState;

// Scan codes the command keys store in place of their own.
inline constexpr int kReceiveCode = scan::kAltR;   // also PgDn
inline constexpr int kTransmitCode = scan::kAltT;  // also PgUp

// An extended key typed in the terminal or during a transmission (NUL and
// its scan code): a key text for the margin step of the terminal loop, or
// the entry into the command of a feature. A code that no command has leaves
// everything as it was.
Next dispatch_command(SessionState& s, int scan);

// The name of what the scan code would do now ("send", "command_summary",
// "view_command", ...), or "" for a key that does nothing.
std::string_view command_name(const SessionState& s, int scan);

}  // namespace qv
