#pragma once

#include <array>
#include <string>

namespace qv {

inline constexpr int kFunctionKeys = 40;

// F1-F10 are keys 1-10, Alt-F1-F10 11-20, Shift-F1-F10 21-30, Ctrl-F1-F10
// 31-40; keys[0] is not used.
struct FunctionKeyTable {
  std::array<std::string, kFunctionKeys + 1> keys;
};

}  // namespace qv
