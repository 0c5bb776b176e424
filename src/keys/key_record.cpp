/*
 * Converts key texts to and from fixed 128-byte records, where the stored length tells a text's
 * own trailing blanks from the fill.
 */
#include <algorithm>
#include <cstdint>

#include "core/settings_table.h"
#include "keys/key_file.h"

namespace qv {

std::string key_record(std::string_view text) {
  std::string record(text.substr(0, kKeyTextWidth));
  // Taken before the fill, or every record would claim 126 characters.
  auto length = static_cast<uint16_t>(record.size());
  record.resize(kKeyTextWidth, ' ');
  record += static_cast<char>(length & 0xFF);
  record += static_cast<char>(length >> 8);
  return record;
}

namespace {

// -1 for a record too short to hold the field.
int record_length(std::string_view record) {
  if (record.size() < kKeyTextWidth + 2) return -1;
  auto low = static_cast<uint8_t>(record[kKeyTextWidth]);
  auto high = static_cast<uint8_t>(record[kKeyTextWidth + 1]);
  // Read as signed 16-bit: bytes FF FF give -1, which counts as damaged.
  return static_cast<int16_t>(static_cast<uint16_t>(low | high << 8));
}

bool key_record_damaged(std::string_view record) {
  int length = record_length(record);
  return length < 0 || length > kKeyTextWidth;
}

}  // namespace

std::string key_record_text(std::string_view record) {
  if (key_record_damaged(record)) return {};
  return std::string(record.substr(0, static_cast<size_t>(record_length(record))));
}

std::string key_header_record() {
  std::string record(kFileMarker);
  // The two blanks at the end read back as length 0x2020, 8224, so key_record_text finds no text
  // here.
  record.resize(kKeyTextWidth + 2, ' ');
  return record;
}

}  // namespace qv
