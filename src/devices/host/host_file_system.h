#pragma once

#include <map>
#include <string>
#include <utility>

#include "devices/dos_names.h"
#include "devices/file_system.h"

namespace qv {

// Drive letters over host directories. A name is looked up without regard to
// case among the files of its drive's directory, and a new file is created
// under the name as given. Only 8.3 names are accepted, so nothing outside the
// drive directories can be reached.
class HostFileSystem : public FileSystem {
 public:
  // current: the directory of the current drive; drives: the directories of
  // the letters given (upper case); every other letter is the current one.
  explicit HostFileSystem(std::string current = ".", std::map<char, std::string> drives = {});
  ~HostFileSystem() override;
  HostFileSystem(const HostFileSystem&) = delete;
  HostFileSystem& operator=(const HostFileSystem&) = delete;

  int open(std::string_view name, OpenHow how) override;
  void close(int handle) override;
  size_t read(int handle, int64_t offset, char* out, size_t n) override;
  size_t write(int handle, int64_t offset, std::string_view bytes) override;
  int64_t size(int handle) override;
  void truncate(int handle, int64_t length) override;
  FileId id(int handle) override;
  bool find(std::string_view name, FileId& id) override;
  void remove(std::string_view name) override;
  void rename(std::string_view from, std::string_view to) override;
  std::vector<std::string> list(int drive) override;
  void save(std::string_view name, std::string_view bytes) override;
  void keep_old(std::string_view name) override;
  int64_t free_bytes(int drive) override;

  // Puts a drive letter (upper case) over a directory.
  void map_drive(char letter, std::string directory) { drives_[letter] = std::move(directory); }
  // The directory behind a drive number (0 current); 71 when it is not there.
  std::string directory_of(int drive) const;
  // The host path a name refers to: the existing file matched without regard
  // to case, else the name as given. 64 for a bad name.
  std::string path_of(std::string_view name) const;

 private:
  struct Resolved {
    std::string directory;
    std::string file;  // host spelling
    bool exists = false;
  };
  Resolved resolve(std::string_view name) const;

  std::string current_;
  std::map<char, std::string> drives_;
  std::map<int, bool> open_fds_;  // descriptor -> opened for writing
};

}  // namespace qv
