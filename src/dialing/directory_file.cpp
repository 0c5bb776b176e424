/*
 * Keeps the directory as a random-access file of fixed-length records: a marker record, three
 * header records and then the entries. encode_record and decode_record translate between
 * DirectoryRecord and the stored bytes, and get_record and put_record move single records once
 * open_or_create_directory has opened the channel. Header texts are stored in the number field of
 * otherwise default records, so read_headers and clear_entries use the same number functions as
 * the entries. s.dialing.directory_open tells the callers whether there is a file to close after a
 * failure.
 */
#include "dialing/directory_file.h"

#include <algorithm>
#include <cstdint>

#include "core/channels.h"
#include "core/places.h"
#include "core/session_state.h"
#include "core/settings_table.h"
#include "devices/devices.h"

namespace qv {

namespace {

// The blank tail encode_record puts on a record; decode_record stops before it.
constexpr size_t kUnusedWidth = 24;
constexpr std::string_view kEmptyName = "------------------------";
constexpr std::string_view kEmptyNumber = "- --- --- ----";
constexpr std::string_view kDefaultModemCommand = "ATDT";

// Stores the low byte first: 300 is 0x012C and becomes 2C 01. Going through uint16_t gives a
// negative value its two's complement bytes, so -1 becomes FF FF.
void put_int16(std::string& out, int value) {
  auto bits = static_cast<uint16_t>(static_cast<int16_t>(value));
  out += static_cast<char>(bits & 0xFF);
  out += static_cast<char>(bits >> 8);
}

// Reads the record's fields front to back.
struct FieldReader {
  std::string_view bytes;
  size_t at = 0;

  std::string text(size_t width) {
    // The start is held to the end of the bytes because substr throws past it. Missing characters
    // come out as NUL, so a number that is not there reads as 0.
    std::string out(bytes.substr(std::min(at, bytes.size()), width));
    out.resize(width, '\0');
    at += width;
    return out;
  }
  char letter() { return text(1)[0]; }
  int int16() {
    std::string two = text(2);
    // The uint8_t casts keep a byte of 0x80 or more from being sign-extended and spilling into the
    // other half.
    auto bits =
        static_cast<uint16_t>(static_cast<uint8_t>(two[0]) | static_cast<uint8_t>(two[1]) << 8);
    return static_cast<int16_t>(bits);
  }
};

}  // namespace

std::string left_field(std::string_view text, size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

// Text that is too long keeps its front, not its end; shorter text is padded on the left, so "300"
// in a width of 4 gives " 300".
std::string right_field(std::string_view text, size_t width) {
  std::string_view kept = text.substr(0, width);
  return std::string(width - kept.size(), ' ') + std::string(kept);
}

// The order and widths here must match decode_record field by field. Padding or cutting each text
// to its width keeps later fields at fixed offsets.
std::string encode_record(const DirectoryRecord& r) {
  std::string out;
  out.reserve(kRecordLength);
  out += left_field(r.name, kNameWidth);
  out += right_field(r.number, kNumberWidth);
  put_int16(out, r.number_length);
  out += right_field(r.speed, kSpeedWidth);
  for (char c : {r.parity, r.data_bits, r.stop_bits, r.echo, r.messages}) out += c;
  put_int16(out, r.strip_count);
  out += left_field(r.strips, kStripsWidth);
  out += left_field(r.pacing, kPacingWidth);
  put_int16(out, r.pacing_length);
  out += std::string(kUnusedWidth, ' ');
  return out;
}

DirectoryRecord decode_record(std::string_view bytes) {
  FieldReader in{bytes};
  DirectoryRecord r;
  r.name = in.text(kNameWidth);
  r.number = in.text(kNumberWidth);
  r.number_length = in.int16();
  r.speed = in.text(kSpeedWidth);
  r.parity = in.letter();
  r.data_bits = in.letter();
  r.stop_bits = in.letter();
  r.echo = in.letter();
  r.messages = in.letter();
  r.strip_count = in.int16();
  r.strips = in.text(kStripsWidth);
  r.pacing = in.text(kPacingWidth);
  r.pacing_length = in.int16();
  return r;
}

// The stored length, not the blanks, says where the number starts, so a blank typed in front of it
// survives. A length from the file may be negative or too large and is clamped before it is used.
std::string significant_number(const DirectoryRecord& r) {
  auto length = static_cast<size_t>(std::clamp(r.number_length, 0, int{kNumberWidth}));
  return r.number.substr(r.number.size() - std::min(length, r.number.size()));
}

void set_number(DirectoryRecord& r, std::string_view text) {
  std::string_view kept = text.substr(0, kNumberWidth);
  r.number = right_field(kept, kNumberWidth);
  // Counted after the cut, so that the length never exceeds what the field holds.
  r.number_length = static_cast<int>(kept.size());
}

std::string significant_pacing(const DirectoryRecord& r) {
  auto length = static_cast<size_t>(std::clamp(r.pacing_length, 0, int{kPacingWidth}));
  return r.pacing.substr(0, length);
}

// Limits a count read from the file to 0 to 3, since take_strip_pairs uses it to index the groups.
int strip_groups(const DirectoryRecord& r) { return std::clamp(r.strip_count, 0, 3); }

DirectoryRecord marker_record() {
  DirectoryRecord r;
  r.name = left_field(kFileMarker, kNameWidth);
  return r;
}

bool has_marker(const DirectoryRecord& r) { return r.name.starts_with(kFileMarker); }

DirectoryRecord header_record(std::string_view text) {
  DirectoryRecord r;
  set_number(r, text);
  return r;
}

DirectoryRecord empty_entry() {
  DirectoryRecord r;
  r.name = std::string(kEmptyName);
  set_number(r, kEmptyNumber);
  r.speed = right_field("300", kSpeedWidth);
  r.parity = 'E';
  r.data_bits = '7';
  r.stop_bits = '1';
  r.echo = 'N';
  r.messages = 'N';
  // A string of slashes holds no group: strip_string_groups finds "//" at its very start and
  // returns 0.
  r.strips = std::string(kStripsWidth, '/');
  return r;
}

void open_directory_file(SessionState& s) {
  PlaceScope at(s.dev, place::kDirectoryFile);
  file_open(s.dev, kDirectoryChannel, kDirectoryFile, FileMode::Random, kRecordLength);
  // Set once file_open has returned, so a failed opening leaves nothing marked for closing.
  s.dialing.directory_open = true;
}

namespace {

// What clear_entries writes over the whole directory, as one piece.
std::string fresh_directory(SessionState& s) {
  DialingState& d = s.dialing;
  if (d.modem_command.empty()) d.modem_command = kDefaultModemCommand;
  // The records are joined in file order, so this sequence must agree with the record numbers that
  // get_record is called with: 4 records and then 60 entries, 64 in all.
  std::string bytes = encode_record(marker_record());
  bytes += encode_record(header_record(d.modem_command));
  bytes += encode_record(header_record(d.plus_prefix));
  bytes += encode_record(header_record(d.minus_prefix));
  std::string empty = encode_record(empty_entry());
  for (int n = 1; n <= kDirectoryEntries; ++n) bytes += empty;
  return bytes;
}

}  // namespace

// Failures here have a place of their own: a file that cannot be the
// directory (a folder, a FIFO, a device, a link to nowhere) is the user's to
// mend, and the terminal goes on meanwhile.
void open_or_create_directory(SessionState& s) {
  PlaceScope at(s.dev, place::kDirectoryOpen);
  file_open(s.dev, kDirectoryChannel, kDirectoryFile, FileMode::Random, kRecordLength);
  s.dialing.directory_open = true;
  if (has_marker(decode_record(record_get(s.dev, kDirectoryChannel, 1)))) return;
  // The length has to be taken while the channel is still open. A file with no bytes has nothing
  // worth keeping, whereas one without the marker may be something else and is set aside before
  // the new directory is saved under its name.
  bool had_bytes = file_length(s.dev, kDirectoryChannel) > 0;
  close_directory_file(s);
  if (had_bytes) file_keep_old(s.dev, kDirectoryFile);
  file_save(s.dev, kDirectoryFile, fresh_directory(s));
  open_directory_file(s);
}

void close_directory_file(SessionState& s) {
  PlaceScope at(s.dev, place::kDirectoryFile);
  // Cleared before the close, so that a close that fails is not tried again by the caller's
  // cleanup.
  s.dialing.directory_open = false;
  file_close(s.dev, kDirectoryChannel);
}

// An entry that the file does not hold whole (a file cut short) reads as a
// free entry from where the file ends: what it has is kept, and nothing of
// it reads as the NUL bytes past the end, which would show as @ and dial as
// parameters no port takes.
DirectoryRecord get_record(SessionState& s, int n) {
  PlaceScope at(s.dev, place::kDirectoryFile);
  std::string bytes = record_get(s.dev, kDirectoryChannel, n);
  // Header records are left out of this: one lying wholly past the end reads as length 0, and so
  // as an empty text.
  if (n >= entry_record(1)) {
    int64_t start = int64_t{kRecordLength} * (n - 1);
    // How many of the record's bytes the file holds. If it ends 10 bytes into the record, held is
    // 10: the first 10 characters of the name stay and the rest comes from the free entry.
    int64_t held =
        std::clamp<int64_t>(file_length(s.dev, kDirectoryChannel) - start, 0, kRecordLength);
    if (held < kRecordLength)
      bytes.replace(static_cast<size_t>(held), std::string::npos,
                    encode_record(empty_entry()).substr(static_cast<size_t>(held)));
  }
  return decode_record(bytes);
}

void put_record(SessionState& s, int n, const DirectoryRecord& record) {
  PlaceScope at(s.dev, place::kDirectoryFile);
  record_put(s.dev, kDirectoryChannel, n, encode_record(record));
}

void read_headers(SessionState& s) {
  DialingState& d = s.dialing;
  d.modem_command = significant_number(get_record(s, kModemCommandRecord));
  d.plus_prefix = significant_number(get_record(s, kPlusPrefixRecord));
  d.minus_prefix = significant_number(get_record(s, kMinusPrefixRecord));
}

void clear_entries(SessionState& s, int first, int last) {
  DialingState& d = s.dialing;
  // The marker and headers are rewritten from s.dialing even when the range is empty, so
  // read_headers must have run before. An empty modem command is replaced by the default on the
  // way.
  put_record(s, 1, marker_record());
  if (d.modem_command.empty()) d.modem_command = kDefaultModemCommand;
  put_record(s, kModemCommandRecord, header_record(d.modem_command));
  put_record(s, kPlusPrefixRecord, header_record(d.plus_prefix));
  put_record(s, kMinusPrefixRecord, header_record(d.minus_prefix));
  DirectoryRecord empty = empty_entry();
  // The bounds are clamped here too, and a first entry above the last writes nothing.
  for (int n = std::max(first, 1); n <= std::min(last, kDirectoryEntries); ++n)
    put_record(s, entry_record(n), empty);
}

}  // namespace qv
