#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/next.h"

namespace qv {

struct SessionState;

// Ctrl-Home: split-screen mode on or off.
Next split_toggle(SessionState& s);

// A typed key in split-screen mode: the completed line to send, or nothing
// while the line is being typed.
std::optional<std::string> split_key(SessionState& s, std::string_view text);

// After a received block: where it ended is kept for the next, and the
// cursor goes back to the typing column.
void split_after_received(SessionState& s);

// At the top of the terminal loop in split-screen mode: a command that has
// written in the text area leaves received text to go on after its words,
// and the cursor goes back to the typing column.
void split_back_to_typing(SessionState& s);

}  // namespace qv
