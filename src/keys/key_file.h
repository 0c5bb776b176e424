#pragma once

#include <string>
#include <string_view>

#include "core/function_key_table.h"

namespace qv {

struct SessionState;

inline constexpr std::string_view kKeyFile = "quorvin.key";
inline constexpr int kKeyTextWidth = 126;
inline constexpr int kKeyRecords = 41;

// One 128-byte record of the key file: the text blank-filled to 126
// characters, then its length, low byte first.
std::string key_record(std::string_view text);
// The key text a record holds; a record whose length is out of 0-126 is
// damaged and holds none.
std::string key_record_text(std::string_view record);
// Record 1: the marker, blanks, and two blanks for the length.
std::string key_header_record();

// Opens the key file on channel 2 (a missing file is created) and rebuilds
// it when record 1 lacks the marker; the table is left as it is.
void open_key_file(SessionState& s);

// A new key file: the header and 40 empty keys.
std::string empty_key_file();
// Fills the table from the key file, creating or rebuilding the file first
// when it does not begin with the marker.
void load_function_keys(SessionState& s);

}  // namespace qv
