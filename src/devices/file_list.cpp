#include <string>
#include <vector>

#include "devices/dos_names.h"
#include "devices/file_access.h"

namespace qv {

namespace {

constexpr int kEntryWidth = 12;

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

// The host names a pattern matches; 53 for none.
std::vector<std::string> matching(Devices& dev, std::string_view pattern) {
  DosName wanted = list_pattern(dev, pattern);
  std::vector<std::string> matches;
  for (const std::string& name :
       on_disk(dev, [&](FileSystem& fs) { return fs.list(wanted.drive); }))
    if (dos_pattern_matches(wanted, name)) matches.push_back(name);
  if (matches.empty()) raise_failure(dev, fail::kFileNotFound);
  return matches;
}

}  // namespace

void file_list(Devices& dev, std::string_view pattern) {
  std::vector<std::string> matches = matching(dev, pattern);
  for (const std::string& name : matches) {
    screen_put(dev, list_entry(name));
    // The next entry needs its 12 columns and a blank.
    screen_put(dev, 80 - cursor_col(dev) + 1 < kEntryWidth + 1 ? "\r" : " ");
  }
  if (cursor_col(dev) != 1) screen_put(dev, "\r");
}

std::vector<std::string> file_matches(Devices& dev, std::string_view pattern) {
  std::string drive;
  if (pattern.size() >= 2 && pattern[1] == ':') drive = std::string(pattern.substr(0, 2));
  std::vector<std::string> names = matching(dev, pattern);
  for (std::string& name : names) name = drive + name;
  return names;
}

}  // namespace qv
