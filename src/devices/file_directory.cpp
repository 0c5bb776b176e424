#include <cstdint>
#include <string>
#include <vector>

#include "devices/dos_names.h"
#include "devices/file_access.h"

namespace qv {

namespace {

constexpr int64_t kSectorBytes = 512;
constexpr int kEntryWidth = 12;

// Removing or renaming a file a channel holds would leave the channel on a
// file that no longer has its name.
void refuse_if_held(Devices& dev, std::string_view name) {
  FileId id;
  if (on_disk(dev, [&](FileSystem& fs) { return fs.find(name, id); }) && channel_holding(dev, id))
    raise_failure(dev, fail::kFileAlreadyOpen);
}

DosName list_pattern(Devices& dev, std::string_view pattern) {
  std::string text(pattern);
  // A drive alone lists the whole drive.
  if (text.empty() || (text.size() == 2 && text[1] == ':')) text += "*.*";
  DosName parsed;
  if (is_device_name(text) || !parse_dos_name(text, parsed, true))
    raise_failure(dev, fail::kBadFileName);
  return parsed;
}

// The 12 columns of a listing entry: the name padded to 8, a point (a blank
// when there is no extension) and the extension padded to 3.
std::string list_entry(const std::string& host_name) {
  DosName name;
  parse_dos_name(host_name, name);
  std::string entry = name.base;
  entry.resize(8, ' ');
  entry += name.ext.empty() ? ' ' : '.';
  entry += name.ext;
  entry.resize(kEntryWidth, ' ');
  return entry;
}

}  // namespace

void file_delete(Devices& dev, std::string_view name) {
  refuse_if_held(dev, name);
  on_disk(dev, [&](FileSystem& fs) { fs.remove(name); });
}

void file_rename(Devices& dev, std::string_view from, std::string_view to) {
  refuse_if_held(dev, from);
  on_disk(dev, [&](FileSystem& fs) { fs.rename(from, to); });
}

void file_list(Devices& dev, std::string_view pattern) {
  DosName wanted = list_pattern(dev, pattern);
  std::vector<std::string> matches;
  for (const std::string& name : on_disk(dev, [&](FileSystem& fs) { return fs.list(wanted.drive); }))
    if (dos_pattern_matches(wanted, name)) matches.push_back(name);
  if (matches.empty()) raise_failure(dev, fail::kFileNotFound);
  for (const std::string& name : matches) {
    screen_put(dev, list_entry(name));
    // The next entry needs its 12 columns and a blank.
    screen_put(dev, 80 - cursor_col(dev) + 1 < kEntryWidth + 1 ? "\r" : " ");
  }
  if (cursor_col(dev) != 1) screen_put(dev, "\r");
}

int64_t disk_free(Devices& dev, int drive) {
  if (drive < 0 || drive > 26) raise_failure(dev, fail::kIllegalCall);
  return on_disk(dev, [&](FileSystem& fs) { return fs.free_bytes(drive); }) / kSectorBytes;
}

}  // namespace qv
