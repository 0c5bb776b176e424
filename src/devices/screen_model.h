#pragma once

#include <cstdint>

namespace qv {

// Placeholder; the screen model lives here.
struct ScreenModel {
  int row = 1, col = 1;
};

}  // namespace qv
