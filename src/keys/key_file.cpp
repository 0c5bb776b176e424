/*
 * Loads the function-key table from a file of 128-byte records, where record 1 is the header and
 * record k + 1 holds key k. Loading goes through open_key_file first, which leaves the channel
 * open on a file that begins with the marker; load_function_keys closes it when done.
 */
#include "keys/key_file.h"

#include "core/channels.h"
#include "core/places.h"
#include "core/session_state.h"
#include "core/settings_table.h"
#include "devices/devices.h"

namespace qv {

std::string empty_key_file() {
  auto padded = [](std::string record) {
    record.resize(128, '\0');
    return record;
  };
  std::string file = padded(key_header_record());
  // Record 1 is the header, so the keys fill records 2 to 41: 41 x 128 = 5248 bytes.
  for (int n = 2; n <= kKeyRecords; ++n) file += padded(key_record(""));
  return file;
}

namespace {

// A key file without the marker is rebuilt whole: a new one is written in one
// piece, and one that held anything is kept aside first.
void rebuild_key_file(Devices& dev, bool exists) {
  // An existing file is still open here, so it is closed before it is set aside or overwritten.
  if (exists) {
    bool had_bytes = file_length(dev, kKeyFileChannel) > 0;
    file_close(dev, kKeyFileChannel);
    if (had_bytes) file_keep_old(dev, kKeyFile);
  }
  file_save(dev, kKeyFile, empty_key_file());
}

}  // namespace

void open_key_file(SessionState& s) {
  Devices& dev = s.dev;
  bool exists = file_exists(dev, kKeyFile);
  if (exists) {
    file_open(dev, kKeyFileChannel, kKeyFile, FileMode::Random, 128);
    if (record_get(dev, kKeyFileChannel, 1).substr(0, kFileMarker.size()) == kFileMarker) return;
  }
  rebuild_key_file(dev, exists);
  file_open(dev, kKeyFileChannel, kKeyFile, FileMode::Random, 128);
}

void load_function_keys(SessionState& s) {
  Devices& dev = s.dev;
  PlaceScope at(dev, place::kKeyFile);
  open_key_file(s);
  for (int k = 1; k <= kFunctionKeys; ++k) {
    std::string text = key_record_text(record_get(dev, kKeyFileChannel, k + 1));
    // An empty or damaged record leaves the table's entry as it was.
    if (!text.empty()) s.function_keys.keys[static_cast<size_t>(k)] = text;
  }
  file_close(dev, kKeyFileChannel);
}

}  // namespace qv
