#pragma once

#include <string>

#include "core/next.h"

namespace qv {

struct SessionState;

inline constexpr int kXoffThreshold = 128;  // free places in the receive buffer

// The terminal loop, one stretch at a time: each returns where it goes on.
// From the top.
Next terminal_loop(SessionState& s);
// A typed key.
Next key_step(SessionState& s, const std::string& key);
// A key text or key string: margin alarm, echo, send.
Next margin_step(SessionState& s, const std::string& text);
// Received characters.
Next receive_step(SessionState& s);

// Shows a received block on the screen: DEL skipped, backspace
// erases, escape sequences collected for the screen codes.
void show_received(SessionState& s, const std::string& block);

}  // namespace qv
