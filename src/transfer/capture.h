#pragma once

#include <string_view>

#include "frame/next.h"

namespace qv {

struct SessionState;

inline constexpr int kCaptureChannel = 2;

// A received block, after stripping, into the capture file.
void capture_write(SessionState& s, std::string_view block);
// The receive command (Alt-R), also the recovery's way to end a capture on
// a full disk.
Next receive_command(SessionState& s);

}  // namespace qv
