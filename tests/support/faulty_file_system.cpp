/*
 * Passes file calls on to a host file system in a temporary directory and throws a DeviceFailure
 * where a test has asked for one. One-time faults are cleared as they are thrown, so a retry
 * reaches the host; a lasting write fault stays. write() and save() draw on the same fault and
 * byte allowance.
 */
#include "support/faulty_file_system.h"

#include <filesystem>
#include <utility>

#include "devices/device_error.h"

namespace qv::test {

// dir_ is declared before host_, so the directory exists when its path is taken here.
FaultyFileSystem::FaultyFileSystem() : host_(std::make_unique<HostFileSystem>(dir_.path())) {}

// The host's descriptors close before the directory goes.
FaultyFileSystem::~FaultyFileSystem() { host_.reset(); }

std::string FaultyFileSystem::add_drive(char letter) {
  std::string directory = dir_.file("drive-") + letter;
  std::filesystem::create_directory(directory);
  host_->map_drive(letter, directory);
  return directory;
}

void FaultyFileSystem::add_missing_drive(char letter) {
  host_->map_drive(letter, dir_.file("missing-") + letter);
}

int FaultyFileSystem::open(std::string_view name, OpenHow how) {
  if (int number = std::exchange(open_failure_, 0)) throw DeviceFailure{number};
  if (read_only_ && how != OpenHow::Read) {
    FileId id;
    // Only an update of an existing file gets through, opened for reading; creating one is
    // refused.
    if (how != OpenHow::Update || !host_->find(name, id))
      throw DeviceFailure{fail::kWriteProtected};
    return host_->open(name, OpenHow::Read);
  }
  return host_->open(name, how);
}

size_t FaultyFileSystem::write(int handle, int64_t offset, std::string_view bytes) {
  ++write_calls_;
  if (write_failure_) {
    if (after_bytes_ <= 0) {
      int number = write_failure_;
      if (!lasting_) write_failure_ = 0;
      throw DeviceFailure{number};
    }
    // With 10 bytes allowed, two writes of 8 store 8 and then 2, and the third throws.
    if (static_cast<int64_t>(bytes.size()) > after_bytes_)
      bytes = bytes.substr(0, static_cast<size_t>(after_bytes_));
  }
  size_t written = host_->write(handle, offset, bytes);
  if (write_failure_) after_bytes_ -= static_cast<int64_t>(written);
  return written;
}

void FaultyFileSystem::save(std::string_view name, std::string_view bytes) {
  ++write_calls_;
  // A save is never shortened: 12 bytes against an allowance of 10 throw and leave the 10 unused.
  if (write_failure_ && (after_bytes_ <= 0 || static_cast<int64_t>(bytes.size()) > after_bytes_)) {
    int number = write_failure_;
    if (!lasting_) write_failure_ = 0;
    throw DeviceFailure{number};
  }
  host_->save(name, bytes);
  if (write_failure_) after_bytes_ -= static_cast<int64_t>(bytes.size());
}

void FaultyFileSystem::remove(std::string_view name) {
  if (int number = std::exchange(remove_failure_, 0)) throw DeviceFailure{number};
  host_->remove(name);
}

void FaultyFileSystem::keep_old(std::string_view name) {
  // Uses the same pending fault as remove(), so whichever is called first takes it.
  if (int number = std::exchange(remove_failure_, 0)) throw DeviceFailure{number};
  host_->keep_old(name);
}

int64_t FaultyFileSystem::free_bytes(int drive) {
  int64_t host = host_->free_bytes(drive);  // still fails for a missing drive
  return free_bytes_ >= 0 ? free_bytes_ : host;
}

void FaultyFileSystem::put(std::string_view host_name, std::string_view bytes) const {
  dir_.put(host_name, bytes);
}

std::string FaultyFileSystem::get(std::string_view host_name) const { return dir_.get(host_name); }

bool FaultyFileSystem::exists(std::string_view host_name) const {
  return std::filesystem::exists(dir_.file(host_name));
}

}  // namespace qv::test
