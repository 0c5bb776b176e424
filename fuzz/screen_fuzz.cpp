// Any bytes and any calls on the screen: no crash, the cursor always on the
// screen, refused arguments refused with failure 5.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "devices/devices.h"

using namespace qv;

namespace {

void check(const Devices& dev) {
  int r = cursor_row(dev), c = cursor_col(dev);
  if (r < 1 || r > kScreenRows || c < 1 || c > kScreenCols) std::abort();
}

// Each step: an operation byte, two argument bytes, and for screen_put as
// many text bytes as the first argument says. Returns the bytes it used.
size_t step(Devices& dev, const uint8_t* data, size_t size) {
  if (size < 3) return size;
  const int a = static_cast<int8_t>(data[1]), b = static_cast<int8_t>(data[2]);
  const int op = data[0] % 7;
  const size_t text = op == 0 ? std::min<size_t>(size - 3, data[1]) : 0;
  try {
    switch (op) {
      case 0:
        screen_put(dev, std::string_view(reinterpret_cast<const char*>(data + 3), text));
        break;
      case 1: screen_locate(dev, a, b); break;
      case 2: screen_colour(dev, a, b); break;
      case 3: screen_mode(dev, a & 3, 1, b & 7, (b >> 3) & 7); break;
      case 4: screen_clear(dev); break;
      case 5: screen_char_at(dev, a, b); break;
      case 6: screen_cursor(dev, a & 1); break;
    }
  } catch (const DeviceError& e) {
    if (e.number != fail::kIllegalCall) std::abort();
  }
  return 3 + text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Devices dev;
  while (size > 0) {
    size_t used = step(dev, data, size);
    check(dev);
    data += used;
    size -= used;
  }
  return 0;
}
