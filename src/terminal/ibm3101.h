#pragma once

#include <string_view>

#include "core/next.h"

namespace qv {

struct SessionState;

// Alt-I: IBM 3101 mode on or off.
Next ibm3101_toggle(SessionState& s);

// Shows a received block by the rules of the IBM 3101 display.
void ibm3101_receive(SessionState& s, std::string_view block);

}  // namespace qv
