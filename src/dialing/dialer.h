#pragma once

#include <string>
#include <string_view>

#include "core/next.h"

namespace qv {

struct SessionState;

// Dials a directory entry (1-60) with its line settings, the long-distance
// prefixes asked for put in front; the directory file is open and is closed
// on the way back to the terminal.
Next dial_entry(SessionState& s, int entry, bool plus, bool minus);
// Asks for a number and dials it with the default line settings.
void manual_dial(SessionState& s);
// An entry's name on the dialing and redialing screens, its control codes
// shown as letters rather than acted on.
void show_name(SessionState& s, std::string_view name);
// The modem dialing command, the last number and a carriage return.
std::string dial_string(const SessionState& s);

// Alt-Q: the number dialled last, again until the remote answers; with no
// number dialled yet, a word that there is nothing to redial.
Next redial_command(SessionState& s);
Next redial(SessionState& s);
// Alt-Z: the elapsed time of the call in progress.
Next call_timer(SessionState& s);
// Alt-H: asks first, then ends the call (a running transmission first, on
// the way to hang_up_line); with no call, a word that there is none. The
// number dialled stays for the redial.
Next hang_up_command(SessionState& s);
// The confirmed hang-up, once nothing is being transmitted.
Next hang_up_line(SessionState& s);

}  // namespace qv
