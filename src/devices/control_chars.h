/*
 * Names ASCII control codes as char constants, each at most 127, so their values stay positive
 * whether char is signed or not.
 */
#pragma once

namespace qv {

// The control characters the program gives a meaning to.
inline constexpr char kSoh = 1;
inline constexpr char kEot = 4;
inline constexpr char kAck = 6;
inline constexpr char kBell = 7;
inline constexpr char kBackspace = 8;
inline constexpr char kLineFeed = 10;
inline constexpr char kReturn = 13;
// Equal to kReturn, so one switch cannot have a case for both.
inline constexpr char kEnter = kReturn;
inline constexpr char kXonChar = 17;
inline constexpr char kXoffChar = 19;
inline constexpr char kNak = 21;
inline constexpr char kCan = 24;
inline constexpr char kEndOfFile = 26;
inline constexpr char kEscape = 27;
inline constexpr char kDelete = 127;

}  // namespace qv
