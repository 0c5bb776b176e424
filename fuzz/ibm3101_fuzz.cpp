// Any received bytes through the IBM 3101 escape states, from any starting
// state: no crash, and the state and tracked cursor always stay in range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "devices/screen_model.h"
#include "terminal/ibm3101_engine.h"

using namespace qv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  int escape = data[0] % kIbm3101EscapeStates;
  Ibm3101Cursor at{data[1] % kScreenRows + 1, data[2] % kScreenCols + 1};
  for (size_t i = 3; i < size; ++i) {
    Ibm3101Action action = ibm3101_feed(escape, at, data[i]);
    if (escape < 0 || escape >= kIbm3101EscapeStates) std::abort();
    if (at.row < 1 || at.row > kScreenRows || at.col < 1 || at.col > kScreenCols) std::abort();
    if (action == Ibm3101Action::NewRow && at.row != kScreenRows) std::abort();
  }
  return 0;
}
