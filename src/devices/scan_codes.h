#pragma once

#include <string_view>

namespace qv {

// The extended keys as the PC BIOS numbers them. The keyboard services hand
// such a key out as NUL followed by its code. Each run below follows the
// keyboard (a row of letters, a row of function keys), so only the first key
// of a run carries its number and the rest count on from it.
namespace scan {
enum : int {
  kCtrlAt = 3,  // Ctrl-@ or Ctrl-Space: the key that types NUL

  kAltBackspace = 14,
  kShiftTab = 15,
  kAltQ = 16,
  kAltW,
  kAltE,
  kAltR,
  kAltT,
  kAltY,
  kAltU,
  kAltI,
  kAltO,
  kAltP,
  kAltLeftBracket,
  kAltRightBracket,
  kAltEnter = 28,
  kAltA = 30,
  kAltS,
  kAltD,
  kAltF,
  kAltG,
  kAltH,
  kAltJ,
  kAltK,
  kAltL,
  kAltSemicolon,
  kAltQuote,
  kAltBackquote,
  kAltBackslash = 43,
  kAltZ,
  kAltX,
  kAltC,
  kAltV,
  kAltB,
  kAltN,
  kAltM,
  kAltComma,
  kAltPeriod,
  kAltSlash,

  kF1 = 59,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,

  // The grey cursor keys; the gaps are the keypad's minus, 5 and plus.
  kHome = 71,
  kUp,
  kPgUp,
  kLeft = 75,
  kRight = 77,
  kEnd = 79,
  kDown,
  kPgDn,
  kIns,
  kDel,

  kShiftF1 = 84,
  kShiftF2,
  kShiftF3,
  kShiftF4,
  kShiftF5,
  kShiftF6,
  kShiftF7,
  kShiftF8,
  kShiftF9,
  kShiftF10,
  kCtrlF1 = 94,
  kCtrlF2,
  kCtrlF3,
  kCtrlF4,
  kCtrlF5,
  kCtrlF6,
  kCtrlF7,
  kCtrlF8,
  kCtrlF9,
  kCtrlF10,
  kAltF1 = 104,
  kAltF2,
  kAltF3,
  kAltF4,
  kAltF5,
  kAltF6,
  kAltF7,
  kAltF8,
  kAltF9,
  kAltF10,

  kCtrlPrtSc = 114,
  kCtrlLeft,
  kCtrlRight,
  kCtrlEnd,
  kCtrlPgDn,
  kCtrlHome,
  kAlt1 = 120,
  kAlt2,
  kAlt3,
  kAlt4,
  kAlt5,
  kAlt6,
  kAlt7,
  kAlt8,
  kAlt9,
  kAlt0,
  kAltMinus,
  kAltEquals,
  kCtrlPgUp = 132,

  // The enhanced keyboard's additions.
  kF11 = 133,
  kF12,
  kShiftF11,
  kShiftF12,
  kCtrlF11,
  kCtrlF12,
  kAltF11,
  kAltF12,
  kCtrlUp = 141,
  kCtrlDown = 145,
  kCtrlIns,
  kCtrlDel,
  kAltHome = 151,
  kAltUp,
  kAltPgUp,
  kAltLeft = 155,
  kAltRight = 157,
  kAltEnd = 159,
  kAltDown,
  kAltPgDn,
  kAltIns,
  kAltDel,
  kAltTab = 165,
};
}  // namespace scan

// A key text of NUL and a scan code, as against one typed character.
constexpr bool is_extended(std::string_view key) { return key.size() == 2 && key[0] == '\0'; }

// The scan code of an extended key; 0 for any other key text.
constexpr int scan_code_of(std::string_view key) {
  return is_extended(key) ? static_cast<unsigned char>(key[1]) : 0;
}

}  // namespace qv
