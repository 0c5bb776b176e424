// Any bytes as the defaults file's items and as key-file records: no crash,
// every item at most 255 characters, every key text at most 126.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "keys/key_file.h"
#include "settings/settings_items.h"

using namespace qv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t at = 0;
  ItemReader reader{[&] { return at < size ? static_cast<int>(data[at++]) : -1; }};
  for (size_t items = 0; items <= size; ++items) {
    std::optional<std::string> item = read_item(reader);
    if (!item) break;
    if (item->size() > 255) std::abort();
  }
  if (at != size) std::abort();
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (size_t r = 0; r < size; r += 128) {
    if (key_record_text(bytes.substr(r, 128)).size() > 126) std::abort();
  }
  return 0;
}
