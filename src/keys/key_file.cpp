#include "keys/key_file.h"

#include "core/channels.h"
#include "core/places.h"
#include "core/session_state.h"
#include "core/settings_table.h"
#include "devices/devices.h"

namespace qv {

void init_key_file(SessionState& s) {
  record_put(s.dev, kKeyFileChannel, 1, key_header_record());
  std::string empty = key_record("");
  for (int n = 2; n <= kKeyRecords; ++n) record_put(s.dev, kKeyFileChannel, n, empty);
}

void open_key_file(SessionState& s) {
  file_open(s.dev, kKeyFileChannel, kKeyFile, FileMode::Random, 128);
  if (record_get(s.dev, kKeyFileChannel, 1).substr(0, kFileMarker.size()) != kFileMarker) {
    init_key_file(s);
  }
}

void load_function_keys(SessionState& s) {
  Devices& dev = s.dev;
  PlaceScope at(dev, place::kKeyFile);
  open_key_file(s);
  for (int k = 1; k <= kFunctionKeys; ++k) {
    std::string text = key_record_text(record_get(dev, kKeyFileChannel, k + 1));
    if (!text.empty()) s.function_keys.keys[static_cast<size_t>(k)] = text;
  }
  file_close(dev, kKeyFileChannel);
}

}  // namespace qv
