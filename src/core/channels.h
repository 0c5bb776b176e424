#pragma once

namespace qv {

// The three file channels and what holds each. Channel 2 is shared by the
// capture and the files a command reads or writes while it runs (the
// defaults, the key file, the dialing directory); channel 3 by the printer
// and the file being sent.
inline constexpr int kCaptureChannel = 2;
inline constexpr int kDefaultsChannel = 2;
inline constexpr int kKeyFileChannel = 2;
inline constexpr int kDirectoryChannel = 2;
inline constexpr int kPrintChannel = 3;
inline constexpr int kTransmitChannel = 3;

}  // namespace qv
