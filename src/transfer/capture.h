#pragma once

#include <string_view>

#include "core/next.h"

namespace qv {

struct SessionState;

// A received block, after stripping, into the capture file.
void capture_write(SessionState& s, std::string_view block);
// The receive command (Alt-R), also the recovery's way to end a capture on
// a full disk.
Next receive_command(SessionState& s);

}  // namespace qv
