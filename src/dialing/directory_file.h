#pragma once

#include <string>
#include <string_view>

namespace qv {

struct SessionState;

inline constexpr std::string_view kDirectoryFile = "quorvin.dir";
inline constexpr int kDirectoryEntries = 60;
inline constexpr int kRecordLength = 128;

// Records 2-4 hold the three header texts; entry n is record n + 4.
inline constexpr int kModemCommandRecord = 2;
inline constexpr int kPlusPrefixRecord = 3;
inline constexpr int kMinusPrefixRecord = 4;
constexpr int entry_record(int entry) { return entry + 4; }

// The field widths of a record, in the order they are laid out.
inline constexpr size_t kNameWidth = 24;
inline constexpr size_t kNumberWidth = 36;
inline constexpr size_t kSpeedWidth = 4;
inline constexpr size_t kStripsWidth = 26;
inline constexpr size_t kPacingWidth = 3;

// One record as it lies in the file: every text field at its full width,
// blank-filled on the side its layout says, the integers as stored (a damaged
// file may hold any value; the readers below keep them in range).
struct DirectoryRecord {
  std::string name = std::string(kNameWidth, ' ');
  std::string number = std::string(kNumberWidth, ' ');  // right-aligned
  int number_length = 0;
  std::string speed = std::string(kSpeedWidth, ' ');  // right-aligned
  char parity = ' ';
  char data_bits = ' ';
  char stop_bits = ' ';
  char echo = ' ';
  char messages = ' ';
  int strip_count = 0;
  std::string strips = std::string(kStripsWidth, ' ');
  std::string pacing = std::string(kPacingWidth, ' ');
  int pacing_length = 0;

  bool operator==(const DirectoryRecord&) const = default;
};

// The 128 bytes of a record; the unused tail is written as blanks.
std::string encode_record(const DirectoryRecord& record);
// A record from the bytes read; short input counts as NUL bytes.
DirectoryRecord decode_record(std::string_view bytes);

// Texts cut to a field's width (keeping their first characters) and filled
// with blanks on the right (left-aligned) or on the left (right-aligned).
std::string left_field(std::string_view text, size_t width);
std::string right_field(std::string_view text, size_t width);

// The number as typed: the rightmost number_length characters of the field.
std::string significant_number(const DirectoryRecord& record);
void set_number(DirectoryRecord& record, std::string_view text);
// The pacing characters in force: the first pacing_length of the field.
std::string significant_pacing(const DirectoryRecord& record);
// The strip count kept to the three groups the string can hold.
int strip_groups(const DirectoryRecord& record);

// Record 1: the file marker in the name field, blanks and zeros elsewhere.
DirectoryRecord marker_record();
bool has_marker(const DirectoryRecord& record);
// Records 2-4: the text in the number field, everything else blank.
DirectoryRecord header_record(std::string_view text);
// A free entry: hyphens for the name and number, 300-E-7-1, nothing on.
DirectoryRecord empty_entry();

// ---- The file, open on channel 2 -------------------------------------------

void open_directory_file(SessionState& s);
void close_directory_file(SessionState& s);
DirectoryRecord get_record(SessionState& s, int n);
void put_record(SessionState& s, int n, const DirectoryRecord& record);
// Records 2-4 into the three header texts kept for the run.
void read_headers(SessionState& s);
// The marker, the headers from the texts kept (an empty modem command becomes
// "ATDT") and the empty entry in entries first..last (none when first > last).
void clear_entries(SessionState& s, int first, int last);

}  // namespace qv
