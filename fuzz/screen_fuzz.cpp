// Any bytes and any calls on the screen, the review's included, with a small
// ring of kept rows: no crash, the cursor always on the screen, refused
// arguments refused with failure 5, the ring bounded and in step with its
// count, the review drawn whatever its top has fallen behind, and every row a
// search finds within the document and holding the text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "devices/devices.h"
#include "devices/scroll_back.h"

using namespace qv;

namespace {

void check(const Devices& dev) {
  int r = cursor_row(dev), c = cursor_col(dev);
  if (r < 1 || r > kScreenRows || c < 1 || c > kScreenCols) std::abort();
  const ScrollBack& kept = dev.screen.kept;
  if (kept.rows.size() > kept.limit) std::abort();
  if (static_cast<int64_t>(kept.rows.size()) != std::min<int64_t>(kept.total, kept.limit))
    std::abort();
  if (kept.next != static_cast<size_t>(kept.total % static_cast<int64_t>(kept.limit))) std::abort();
}

void find(const Devices& dev, std::string_view text, int from, bool backward) {
  const ScreenModel& m = dev.screen;
  int64_t n = document_find(m, text, document_first(m) + from, backward);
  if (n == -1) return;
  if (n < document_first(m) || n >= document_end(m)) std::abort();
  if (!row_holds(document_row(m, n), text)) std::abort();
}

// Each step: an operation byte, two argument bytes, and for screen_put as
// many text bytes as the first argument says. Returns the bytes it used.
size_t step(Devices& dev, const uint8_t* data, size_t size) {
  if (size < 3) return size;
  const int a = static_cast<int8_t>(data[1]), b = static_cast<int8_t>(data[2]);
  const int op = data[0] % 9;
  const size_t text = op == 0 || op == 8 ? std::min<size_t>(size - 3, data[1]) : 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 3), text);
  try {
    switch (op) {
      case 0: screen_put(dev, bytes); break;
      case 1: screen_locate(dev, a, b); break;
      case 2: screen_colour(dev, a, b); break;
      case 3: screen_mode(dev, a & 3, 1, b & 7, (b >> 3) & 7); break;
      case 4: screen_clear(dev); break;
      case 5: screen_char_at(dev, a, b); break;
      case 6: screen_cursor(dev, a & 1); break;
      case 7: {
        ReviewView view;
        view.top = document_first(dev.screen) + a * 4;
        view.mark = std::string(1, static_cast<char>(b));
        if (a & 1) {
          screen_show_review(dev, view);
        } else {
          screen_end_review(dev);
        }
        for (int r = 1; r <= kScreenRows; ++r) review_row(dev.screen, r);
        break;
      }
      case 8: find(dev, bytes.substr(0, 8), a * 3, b & 1); break;
    }
  } catch (const DeviceError& e) {
    if (e.number != fail::kIllegalCall) std::abort();
  }
  return 3 + text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Devices dev;
  dev.screen.kept.limit = 37;  // wraps within a short input
  while (size > 0) {
    size_t used = step(dev, data, size);
    check(dev);
    data += used;
    size -= used;
  }
  return 0;
}
