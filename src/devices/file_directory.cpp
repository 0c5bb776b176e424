/*
 * Deletes, renames, saves and looks up files by DOS name, and reports the free space of a drive.
 * Calls that change a file first ask refuse_if_held whether a channel has it open, then act
 * through on_disk, which turns the backend's DeviceFailure into a failure of the service.
 */
#include <cstdint>

#include "devices/dos_names.h"
#include "devices/file_access.h"

namespace qv {

namespace {

constexpr int64_t kSectorBytes = 512;

// Removing or renaming a file a channel holds would leave the channel on a
// file that no longer has its name.
void refuse_if_held(Devices& dev, std::string_view name) {
  FileId id;
  // A name without a file passes, which leaves the outcome to the caller's own backend call.
  if (on_disk(dev, [&](FileSystem& fs) { return fs.find(name, id); }) && channel_holding(dev, id))
    raise_failure(dev, fail::kFileAlreadyOpen);
}

}  // namespace

void file_delete(Devices& dev, std::string_view name) {
  refuse_if_held(dev, name);
  on_disk(dev, [&](FileSystem& fs) { fs.remove(name); });
}

void file_rename(Devices& dev, std::string_view from, std::string_view to) {
  // Only from is tested, since the backend's rename fails when to exists.
  refuse_if_held(dev, from);
  on_disk(dev, [&](FileSystem& fs) { fs.rename(from, to); });
}

bool file_exists(Devices& dev, std::string_view name) {
  FileId id;
  return on_disk(dev, [&](FileSystem& fs) { return fs.find(name, id); });
}

bool file_same(Devices& dev, std::string_view a, std::string_view b) {
  FileId first, second;
  return on_disk(dev, [&](FileSystem& fs) {
    // Two names that both lack a file are not the same.
    return fs.find(a, first) && fs.find(b, second) && first == second;
  });
}

void file_save(Devices& dev, std::string_view name, std::string_view bytes) {
  refuse_if_held(dev, name);
  on_disk(dev, [&](FileSystem& fs) { fs.save(name, bytes); });
}

void file_keep_old(Devices& dev, std::string_view name) {
  refuse_if_held(dev, name);
  on_disk(dev, [&](FileSystem& fs) { fs.keep_old(name); });
}

int64_t disk_free(Devices& dev, int drive) {
  if (drive < 0 || drive > 26) raise_failure(dev, fail::kIllegalCall);
  // Whole sectors: 1000 free bytes give 1.
  return on_disk(dev, [&](FileSystem& fs) { return fs.free_bytes(drive); }) / kSectorBytes;
}

}  // namespace qv
