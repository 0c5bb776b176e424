#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "devices/file_system.h"
#include "devices/host/host_file_system.h"
#include "support/temp_dir.h"

namespace qv::test {

// The host file system on a temporary directory of its own (every drive
// letter and the current drive), with failures on demand.
class FaultyFileSystem : public FileSystem {
 public:
  FaultyFileSystem();
  ~FaultyFileSystem() override;
  FaultyFileSystem(const FaultyFileSystem&) = delete;
  FaultyFileSystem& operator=(const FaultyFileSystem&) = delete;

  const std::string& dir() const { return dir_.path(); }
  // Gives a drive letter a directory of its own (created) and returns it.
  std::string add_drive(char letter);
  // Maps a drive letter to a directory that is not there.
  void add_missing_drive(char letter);

  // The next open fails with the number.
  void fail_next_open(int number) { open_failure_ = number; }
  // The next write fails with the number, writing nothing.
  void fail_next_write(int number) { set_write_failure(0, number, false); }
  // Writes succeed until this many more bytes have been written (the write
  // that crosses the limit stops at it); every write after that fails with
  // the number, as on a disk that stays full, until clear_faults().
  void fail_after_bytes(int64_t bytes, int number) { set_write_failure(bytes, number, true); }
  // The next removal (a delete, or a file moved aside to keep it) fails with
  // the number, changing nothing.
  void fail_next_remove(int number) { remove_failure_ = number; }
  void clear_faults() {
    open_failure_ = 0;
    remove_failure_ = 0;
    set_write_failure(0, 0, false);
  }
  // Every drive allows no writing, as a write-protected disk: what would
  // write fails with 70, and an update opens for reading only.
  void set_read_only(bool on) { read_only_ = on; }
  // Every drive reports this much free space (instead of the host's).
  void set_free_bytes(int64_t bytes) { free_bytes_ = bytes; }
  // How often write() was called.
  int write_calls() const { return write_calls_; }

  // The host file in the directory, bypassing the drives.
  void put(std::string_view host_name, std::string_view bytes) const;
  std::string get(std::string_view host_name) const;
  bool exists(std::string_view host_name) const;

  int open(std::string_view name, OpenHow how) override;
  void close(int handle) override { host_->close(handle); }
  size_t read(int handle, int64_t offset, char* out, size_t n) override {
    return host_->read(handle, offset, out, n);
  }
  size_t write(int handle, int64_t offset, std::string_view bytes) override;
  int64_t size(int handle) override { return host_->size(handle); }
  void truncate(int handle, int64_t length) override { host_->truncate(handle, length); }
  FileId id(int handle) override { return host_->id(handle); }
  bool find(std::string_view name, FileId& id) override { return host_->find(name, id); }
  void remove(std::string_view name) override;
  void rename(std::string_view from, std::string_view to) override { host_->rename(from, to); }
  std::vector<std::string> list(int drive) override { return host_->list(drive); }
  // Honours the write faults as one write of the whole: a failure leaves the
  // file as it was.
  void save(std::string_view name, std::string_view bytes) override;
  void keep_old(std::string_view name) override;
  int64_t free_bytes(int drive) override;

 private:
  void set_write_failure(int64_t after, int number, bool lasting) {
    after_bytes_ = after;
    write_failure_ = number;
    lasting_ = lasting;
  }

  TempDir dir_;
  std::unique_ptr<HostFileSystem> host_;
  int open_failure_ = 0;
  int remove_failure_ = 0;
  int write_failure_ = 0;
  int64_t after_bytes_ = 0;
  bool lasting_ = false;
  int64_t free_bytes_ = -1;
  int write_calls_ = 0;
  bool read_only_ = false;
};

}  // namespace qv::test
