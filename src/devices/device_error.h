#pragma once

#include <string>

namespace qv {

// Failure numbers of the device services.
namespace fail {
inline constexpr int kIllegalCall = 5;
inline constexpr int kTimeout = 24;
inline constexpr int kDeviceFault = 25;
inline constexpr int kOutOfPaper = 27;
inline constexpr int kBadFileNumber = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kBadFileMode = 54;
inline constexpr int kFileAlreadyOpen = 55;
inline constexpr int kDeviceIo = 57;
inline constexpr int kFileExists = 58;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kBadFileName = 64;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kDeviceUnavailable = 68;
inline constexpr int kBufferOverflow = 69;
inline constexpr int kWriteProtected = 70;
inline constexpr int kDiskNotReady = 71;
inline constexpr int kMediaError = 72;
}  // namespace fail

// What a backend throws: only the number. The device services add the place.
// A backend may add what the number cannot say (which file, and why), for the
// line that ends the program when nothing recovers from the failure.
struct DeviceFailure {
  int number;
  std::string detail = {};
};

// What the device services throw: the number and the place the caller had
// named (see PlaceScope) when the operation failed.
struct DeviceError {
  int number;
  int place;
  std::string detail = {};
};

}  // namespace qv
