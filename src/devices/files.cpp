/*
 * Numbered channels for sequential text, fixed-length records and printers are opened, read,
 * written and closed here, on top of the file system and printer routines reached through Devices.
 * Operations on an open channel check its number first, then that it is open, then, where it
 * matters, its kind, and report a bad one through raise_failure. Sequential input runs through
 * peek and its read-ahead buffer, while disk output runs through write_at; random access works out
 * a byte offset and leaves the channel's position after the bytes moved. Output and append files
 * get their end mark only in file_close, so a text file is not finished until its channel is
 * closed.
 */
#include <algorithm>
#include <cstddef>
#include <limits>
#include <utility>

#include "devices/dos_names.h"
#include "devices/file_access.h"
#include "devices/printer_output.h"

namespace qv {

namespace {

constexpr char kEndMark = 26;
constexpr int64_t kBlock = 128;  // the unit the end mark is looked for in
constexpr size_t kReadAhead = 4096;
constexpr size_t kLongestLine = 32767;  // the longest text the program holds

Channel& channel_at(Devices& dev, int channel) {
  if (channel < 1 || channel > kChannels) raise_failure(dev, fail::kBadFileNumber);
  return dev.file.channels[static_cast<size_t>(channel - 1)];
}

Channel& open_channel(Devices& dev, int channel) {
  Channel& c = channel_at(dev, channel);
  if (c.kind == ChannelKind::Closed) raise_failure(dev, fail::kBadFileNumber);
  return c;
}

// A closed channel fails as a bad file number before its kind is looked at, so kBadFileMode always
// means the channel is open but unsuited to the operation.
Channel& channel_of_kind(Devices& dev, int channel, std::initializer_list<ChannelKind> kinds) {
  Channel& c = open_channel(dev, channel);
  if (std::find(kinds.begin(), kinds.end(), c.kind) == kinds.end())
    raise_failure(dev, fail::kBadFileMode);
  return c;
}

// The byte at the channel's position, or -1 where the data ends: at the end
// of the file or at the first end mark.
int peek(Devices& dev, Channel& c) {
  // With read_start 0 and 4096 bytes held, positions 0 to 4095 are served from memory; position
  // 4096 gives offset 4096 and causes a refill.
  int64_t offset = c.position - c.read_start;
  if (offset < 0 || offset >= static_cast<int64_t>(c.read_ahead.size())) {
    c.read_ahead.resize(kReadAhead);
    size_t got = on_disk(dev, [&](FileSystem& fs) {
      return fs.read(c.handle, c.position, c.read_ahead.data(), kReadAhead);
    });
    c.read_ahead.resize(got);
    c.read_start = c.position;
    offset = 0;
    if (got == 0) return -1;
  }
  // Going through unsigned char keeps bytes 128 to 255 positive, so none of them can be confused
  // with the -1 that means end.
  auto code = static_cast<unsigned char>(c.read_ahead[static_cast<size_t>(offset)]);
  // The position stays on the end mark, so later calls keep reporting the end.
  return code == kEndMark ? -1 : code;
}

void write_at(Devices& dev, Channel& c, std::string_view bytes) {
  while (!bytes.empty()) {
    size_t written =
        on_disk(dev, [&](FileSystem& fs) { return fs.write(c.handle, c.position, bytes); });
    // A write may take only part of the bytes. Moving the position by what was taken lets the next
    // pass continue there, and if a later pass fails the position still stands after the bytes
    // already written.
    c.position += static_cast<int64_t>(written);
    bytes.remove_prefix(written);
  }
}

// Appending writes over the end marks that close the file's last block (as a
// previous close left them), or after the end when that block ends in none.
// Marks followed by other bytes are data and are kept.
int64_t append_start(FileSystem& fs, int handle) {
  int64_t size = fs.size(handle);
  if (size == 0) return 0;
  // Subtracting 1 first makes a full last block count as the last one: size 256 gives 128, not
  // 256, and size 300 gives 256.
  int64_t block_start = (size - 1) / kBlock * kBlock;
  std::string block(static_cast<size_t>(size - block_start), '\0');
  block.resize(fs.read(handle, block_start, block.data(), block.size()));
  int64_t start = block_start + static_cast<int64_t>(block.size());
  // A 300-byte file ending in two marks gives 298. The scan stops at block_start, so marks in
  // earlier blocks are left alone.
  while (start > block_start && block[static_cast<size_t>(start - block_start - 1)] == kEndMark)
    --start;
  return start;
}

// Two channels writing one file sequentially would garble it, and replacing a
// file would pull it away from a channel still reading it.
void refuse_shared_writer(Devices& dev, int channel, std::string_view name, FileMode mode) {
  FileId id;
  // A name that finds no file cannot be held by another channel, so there is nothing to compare.
  if (!on_disk(dev, [&](FileSystem& fs) { return fs.find(name, id); })) return;
  int holder = channel_holding(dev, id, channel);
  if (!holder) return;
  ChannelKind kind = dev.file.channels[static_cast<size_t>(holder - 1)].kind;
  bool writes = kind == ChannelKind::Output || kind == ChannelKind::Append;
  if (mode == FileMode::Output || writes) raise_failure(dev, fail::kFileAlreadyOpen);
}

void open_printer_channel(Devices& dev, Channel& c, int printer, FileMode mode) {
  if (mode != FileMode::Output && mode != FileMode::Append) raise_failure(dev, fail::kBadFileMode);
  // Attaching comes before the channel is marked, so if it throws the channel stays closed and no
  // later close detaches a printer it never had.
  printer_attach(dev, printer);
  c.kind = ChannelKind::Printer;
  c.printer = printer;
}

ChannelKind kind_of(FileMode mode) {
  switch (mode) {
    case FileMode::Input: return ChannelKind::Input;
    case FileMode::Output: return ChannelKind::Output;
    case FileMode::Append: return ChannelKind::Append;
    case FileMode::Random: break;
  }
  return ChannelKind::Random;
}

OpenHow how_of(FileMode mode) {
  switch (mode) {
    case FileMode::Input: return OpenHow::Read;
    case FileMode::Output: return OpenHow::Replace;
    case FileMode::Append: return OpenHow::Append;
    case FileMode::Random: break;
  }
  return OpenHow::Update;
}

void open_disk_channel(Devices& dev, int channel, Channel& c, std::string_view name, FileMode mode,
                       int record_length) {
  // The length is later a divisor in record_offset, so zero must not get through for a random
  // channel.
  if (mode == FileMode::Random && (record_length < 1 || record_length > 32767))
    raise_failure(dev, fail::kIllegalCall);
  if (mode != FileMode::Input && mode != FileMode::Random)
    refuse_shared_writer(dev, channel, name, mode);
  // The channel is built aside and moved into place only when every step has succeeded; a failed
  // open leaves the caller's channel closed.
  Channel opened;
  opened.kind = kind_of(mode);
  opened.record_length = record_length;
  opened.handle = on_disk(dev, [&](FileSystem& fs) { return fs.open(name, how_of(mode)); });
  on_disk(dev, [&](FileSystem& fs) {
    try {
      FileId id = fs.id(opened.handle);
      opened.file_device = id.device;
      opened.file_inode = id.inode;
      if (mode == FileMode::Append) opened.position = append_start(fs, opened.handle);
    } catch (const DeviceFailure&) {
      // No channel owns the handle yet, so file_close could not release it later.
      fs.close(opened.handle);
      throw;
    }
  });
  c = std::move(opened);
}

// Writes the end mark after the data and drops any marks beyond it. A disk
// too full for the mark leaves the file without it: everything written before
// is on the disk, and a reader or a later append finds the end all the same.
void finish_text_file(Devices& dev, const Channel& c) {
  FileSystem& fs = disks(dev);
  int failure = 0;
  try {
    fs.write(c.handle, c.position, std::string_view(&kEndMark, 1));
    // With the position at 300 the mark is byte 300 and the file should be 301 bytes long;
    // anything longer is cut to that.
    if (fs.size(c.handle) > c.position + 1) fs.truncate(c.handle, c.position + 1);
  } catch (const DeviceFailure& f) {
    // The failure is held back until the handle has been closed, then raised unless it was a full
    // disk.
    failure = f.number;
  }
  fs.close(c.handle);
  if (failure && failure != fail::kDiskFull) raise_failure(dev, failure);
}

}  // namespace

FileSystem& disks(Devices& dev) {
  if (!dev.files) raise_failure(dev, fail::kDiskNotReady);
  return *dev.files;
}

// Device and inode together identify the file, so two names for the same file match. Printer
// channels are skipped because they carry no file identity. The lowest matching channel is
// returned, and 0 can mean none because channels count from 1.
int channel_holding(const Devices& dev, const FileId& id, int except) {
  for (int channel = 1; channel <= kChannels; ++channel) {
    const Channel& c = dev.file.channels[static_cast<size_t>(channel - 1)];
    bool on_disk = c.kind != ChannelKind::Closed && c.kind != ChannelKind::Printer;
    if (channel != except && on_disk && c.file_device == id.device && c.file_inode == id.inode)
      return channel;
  }
  return 0;
}

void file_open(Devices& dev, int channel, std::string_view name, FileMode mode, int record_length) {
  Channel& c = channel_at(dev, channel);
  // Whatever the channel held is closed before the new name is examined, so it is gone even if the
  // open then fails. The reference c stays valid because closing replaces the channel's contents
  // in place.
  file_close(dev, channel);
  if (int printer = printer_device_of(name)) return open_printer_channel(dev, c, printer, mode);
  // The serial ports belong to the line; as files they never answer.
  if (serial_port_of(name)) raise_failure(dev, fail::kTimeout);
  if (is_device_name(name)) raise_failure(dev, fail::kBadFileName);
  open_disk_channel(dev, channel, c, name, mode, record_length);
}

void file_close(Devices& dev, int channel) {
  // The slot is reset before any step of closing that can fail, so a close that raises still
  // leaves the channel closed, and closing it again does nothing.
  Channel closing = std::exchange(channel_at(dev, channel), Channel{});
  switch (closing.kind) {
    case ChannelKind::Closed: return;
    case ChannelKind::Printer: return printer_detach(dev, closing.printer);
    case ChannelKind::Output:
    case ChannelKind::Append: return finish_text_file(dev, closing);
    case ChannelKind::Input:
    case ChannelKind::Random: break;
  }
  disks(dev).close(closing.handle);
}

void file_close_all(Devices& dev) {
  const DeviceError* first = nullptr;
  DeviceError failure{0, 0};
  for (int channel = 1; channel <= kChannels; ++channel) {
    try {
      file_close(dev, channel);
    } catch (const DeviceError& e) {
      // The error is copied because e ends with the handler; the remaining channels are still
      // closed, and only the first failure is thrown afterwards.
      if (!first) failure = e, first = &failure;
    }
  }
  if (first) throw failure;
}

bool file_is_open(const Devices& dev, int channel) {
  return channel >= 1 && channel <= kChannels &&
         dev.file.channels[static_cast<size_t>(channel - 1)].kind != ChannelKind::Closed;
}

bool file_at_end(Devices& dev, int channel) {
  Channel& c = channel_of_kind(dev, channel, {ChannelKind::Input, ChannelKind::Random});
  // Text input ends at an end mark as well as at the end of the file, whereas a random channel
  // goes by file size alone and treats marks as data.
  if (c.kind == ChannelKind::Input) return peek(dev, c) < 0;
  return c.position >= on_disk(dev, [&](FileSystem& fs) { return fs.size(c.handle); });
}

std::string file_read_line(Devices& dev, int channel) {
  Channel& c = channel_of_kind(dev, channel, {ChannelKind::Input});
  // Raising here separates the end of the data from an empty line, which returns an empty string.
  if (peek(dev, c) < 0) raise_failure(dev, fail::kInputPastEnd);
  std::string line;
  // A longer line comes back in pieces: reading stops at 32767 characters and the next call goes
  // on from there.
  while (line.size() < kLongestLine) {
    int code = peek(dev, c);
    // A last line without a line ending is still returned.
    if (code < 0) break;
    ++c.position;
    if (code == '\n') break;
    if (code == '\r') {
      // CR, LF and CR LF each end a line once. This peek may refill the buffer when the LF lies
      // just beyond the bytes held.
      if (peek(dev, c) == '\n') ++c.position;
      break;
    }
    line.push_back(static_cast<char>(code));
  }
  return line;
}

int file_read_char(Devices& dev, int channel) {
  Channel& c = channel_of_kind(dev, channel, {ChannelKind::Input});
  int code = peek(dev, c);
  if (code < 0) raise_failure(dev, fail::kInputPastEnd);
  ++c.position;
  return code;
}

void file_write(Devices& dev, int channel, std::string_view text) {
  Channel& c = channel_of_kind(dev, channel,
                               {ChannelKind::Output, ChannelKind::Append, ChannelKind::Printer});
  if (c.kind == ChannelKind::Printer) return printer_send(dev, c.printer, text);
  write_at(dev, c, text);
}

void file_write_line(Devices& dev, int channel, std::string_view text) {
  std::string line;
  line.reserve(text.size() + 2);
  line.append(text).append("\r\n");
  file_write(dev, channel, line);
}

int64_t file_length(Devices& dev, int channel) {
  Channel& c = open_channel(dev, channel);
  if (c.kind == ChannelKind::Printer) return 0;
  return on_disk(dev, [&](FileSystem& fs) { return fs.size(c.handle); });
}

namespace {

int64_t record_offset(Devices& dev, const Channel& c, int64_t n) {
  // The final - 1 leaves room for the record itself, so adding record_length to the offset cannot
  // overflow either. Record 3 of length 128 starts at 256.
  if (n < 1 || n - 1 > std::numeric_limits<int64_t>::max() / c.record_length - 1)
    raise_failure(dev, fail::kIllegalCall);
  return (n - 1) * c.record_length;
}

}  // namespace

std::string record_get(Devices& dev, int channel, int64_t n) {
  Channel& c = channel_of_kind(dev, channel, {ChannelKind::Random});
  int64_t offset = record_offset(dev, c, n);
  // Bytes the read does not fill stay zero, so a short or absent record still comes back at full
  // length.
  std::string record(static_cast<size_t>(c.record_length), '\0');
  on_disk(dev,
          [&](FileSystem& fs) { return fs.read(c.handle, offset, record.data(), record.size()); });
  // The position moves a whole record even after a short read, so file_at_end is true once the
  // last record has been fetched.
  c.position = offset + c.record_length;
  return record;
}

void record_put(Devices& dev, int channel, int64_t n, std::string_view bytes) {
  Channel& c = channel_of_kind(dev, channel, {ChannelKind::Random});
  int64_t offset = record_offset(dev, c, n);
  // This must precede the resize below, which would silently cut off extra bytes; shorter data is
  // padded, 5 bytes in a 128-byte record gaining 123 zeros.
  if (bytes.size() > static_cast<size_t>(c.record_length)) raise_failure(dev, fail::kIllegalCall);
  std::string record(bytes);
  record.resize(static_cast<size_t>(c.record_length), '\0');
  c.position = offset;
  write_at(dev, c, record);
}

std::string file_read_at(Devices& dev, int channel, int64_t offset, size_t n) {
  Channel& c = channel_of_kind(dev, channel, {ChannelKind::Random});
  if (offset < 0) raise_failure(dev, fail::kIllegalCall);
  std::string bytes(n, '\0');
  size_t got =
      on_disk(dev, [&](FileSystem& fs) { return fs.read(c.handle, offset, bytes.data(), n); });
  // Unlike record_get, the result shrinks to what was read, and the position advances by that
  // amount only.
  bytes.resize(got);
  c.position = offset + static_cast<int64_t>(got);
  return bytes;
}

void file_write_at(Devices& dev, int channel, int64_t offset, std::string_view bytes) {
  Channel& c = channel_of_kind(dev, channel, {ChannelKind::Random});
  if (offset < 0) raise_failure(dev, fail::kIllegalCall);
  c.position = offset;
  write_at(dev, c, bytes);
}

}  // namespace qv
