#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Which file an open handle or a name refers to, so that the services can tell
// when two channels would hold the same file.
struct FileId {
  uint64_t device = 0;
  uint64_t inode = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

enum class OpenHow {
  Read,     // an existing file, for reading (53 when missing)
  Update,   // read and write, created empty when missing; read-only when the
            // drive allows no writing, so that a write fails (70), not the open
  Append,   // read and write, created empty when missing; a file that may not
            // be written fails the open (70), since it is opened to be written
  Replace,  // emptied, or created, for writing
};

// The disks behind the drive letters. Names are DOS names with an optional
// drive ("B:NOTES.TXT"); drive numbers are 0 for the current drive, 1 for A,
// 2 for B and so on. Every failure is thrown as DeviceFailure{number}.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual int open(std::string_view name, OpenHow how) = 0;
  virtual void close(int handle) = 0;
  // Reads up to n bytes at offset; fewer (0 at the end) when the file is shorter.
  virtual size_t read(int handle, int64_t offset, char* out, size_t n) = 0;
  // Writes some of the bytes at offset and returns how many (at least one);
  // throws only when none could be written, so what reached the disk is known.
  virtual size_t write(int handle, int64_t offset, std::string_view bytes) = 0;
  virtual int64_t size(int handle) = 0;
  virtual void truncate(int handle, int64_t length) = 0;
  virtual FileId id(int handle) = 0;

  // The file a name refers to, when it exists.
  virtual bool find(std::string_view name, FileId& id) = 0;
  virtual void remove(std::string_view name) = 0;
  // 53 when from is missing, 58 when to exists; nothing changes on failure.
  virtual void rename(std::string_view from, std::string_view to) = 0;
  // The names of the files on a drive that DOS names can reach, as the host
  // spells them, in a stable order.
  virtual std::vector<std::string> list(int drive) = 0;
  // The file holds exactly these bytes afterwards, or is as it was before.
  virtual void save(std::string_view name, std::string_view bytes) = 0;
  // Renames the file to its host name with ".old" added, over an older copy.
  virtual void keep_old(std::string_view name) = 0;
  virtual int64_t free_bytes(int drive) = 0;
};

}  // namespace qv
