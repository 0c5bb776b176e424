#pragma once

#include <string_view>
#include <vector>

namespace qv::xmodem {
struct Action;
}

namespace qv {

struct SessionState;

// What the engines asked for, carried out in order through the device
// services. The list is emptied first, so a failure part-way leaves nothing
// of it to be carried out later.
void carry_out(SessionState& s, std::vector<xmodem::Action>& actions);

// Steps 1 and 2 of both directions: the heading and an empty line, then the
// line at 8 data bits without parity for the transfer; the line settings
// keep the user's format, which the end of the transfer restores.
void begin_xmodem(SessionState& s, std::string_view heading);

}  // namespace qv
