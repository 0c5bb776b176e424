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

}  // namespace qv
