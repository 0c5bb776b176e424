/*
 * Serves DOS-style file calls from ordinary host directories. A name is parsed, its drive number
 * is turned into a directory, and the directory is searched for a regular file that matches;
 * opening, finding, removing, renaming and saving all start from that lookup. Open files are plain
 * host descriptors, recorded in a map with whether they may be written, and reads and writes carry
 * their own offset, so no file position is shared between calls. Host errors leave as
 * DeviceFailure with a number taken from one errno table. Saving by name bypasses the handles and
 * replaces the file as a whole through a temporary one.
 */
#include "devices/host/host_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "devices/ascii.h"
#include "devices/device_error.h"

namespace qv {

namespace {

struct ErrnoFailure {
  int error;
  int number;
};

// How host failures read to the program: each number makes the recovery do
// what a user of the PC would expect for the same trouble with a floppy.
constexpr ErrnoFailure kErrnoFailures[] = {
    {ENOENT, fail::kFileNotFound},      {EISDIR, fail::kFileNotFound},
    {EEXIST, fail::kFileExists},        {ENOTEMPTY, fail::kFileExists},
    {ENOSPC, fail::kDiskFull},          {EDQUOT, fail::kDiskFull},
    {EFBIG, fail::kDiskFull},           {EROFS, fail::kWriteProtected},
    {EACCES, fail::kWriteProtected},    {EPERM, fail::kWriteProtected},
    {ETXTBSY, fail::kWriteProtected},   {EBUSY, fail::kWriteProtected},
    {EBADF, fail::kWriteProtected},     {ENOTDIR, fail::kDiskNotReady},
    {ENXIO, fail::kDiskNotReady},       {ENODEV, fail::kDiskNotReady},
    {ENOMEDIUM, fail::kDiskNotReady},   {ESTALE, fail::kDiskNotReady},
    {EMFILE, fail::kTooManyFiles},      {ENFILE, fail::kTooManyFiles},
    {ENAMETOOLONG, fail::kBadFileName}, {ELOOP, fail::kBadFileName},
    {EINVAL, fail::kBadFileName},       {EXDEV, fail::kBadFileName},
    {EIO, fail::kMediaError},
};

int failure_of_errno(int error) {
  for (const auto& entry : kErrnoFailures)
    if (entry.error == error) return entry.number;
  // An errno outside the table, such as ENOMEM, reads as a media error, so a host failure still
  // reaches the program as a number it knows.
  return fail::kMediaError;
}

[[noreturn]] void fail_with_errno(int error) { throw DeviceFailure{failure_of_errno(error)}; }

// The same, naming the file: a failure nothing recovers from ends the program
// with a line that says which file and why.
[[noreturn]] void fail_with_errno(int error, const std::string& path) {
  throw DeviceFailure{failure_of_errno(error), path + ": " + std::strerror(error)};
}

[[noreturn]] void fail_with(int number) { throw DeviceFailure{number}; }

// stat() follows links, so a link to a regular file counts as one, while a directory, a device, a
// dangling link or a missing path gives false.
bool is_regular(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Adds a slash just where one is needed: "/tmp" and "A.TXT" give "/tmp/A.TXT", "/" gives "/A.TXT",
// and an empty directory leaves the file name alone.
std::string join(const std::string& directory, const std::string& file) {
  return directory.empty() || directory.back() == '/' ? directory + file : directory + "/" + file;
}

// The entries of a directory, or the failure of reading it as a drive.
std::vector<std::string> entries_of(const std::string& directory) {
  DIR* dir = ::opendir(directory.c_str());
  if (!dir) {
    // Running out of descriptors says nothing about the drive, so it keeps its own number; other
    // reasons for not opening the directory count as a drive that is not ready.
    if (errno == EMFILE || errno == ENFILE) fail_with(fail::kTooManyFiles);
    fail_with(fail::kDiskNotReady);
  }
  std::vector<std::string> names;
  while (dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
  ::closedir(dir);
  // readdir() promises no order. Sorting by bytes makes resolve() pick the same file each time
  // when several names differ only in case.
  std::sort(names.begin(), names.end());
  return names;
}

DosName parse_or_fail(std::string_view name) {
  DosName parsed;
  // Device names are refused before parsing, so a name that stands for a device does not become a
  // file in the drive's directory.
  if (is_device_name(name) || !parse_dos_name(name, parsed)) fail_with(fail::kBadFileName);
  return parsed;
}

}  // namespace

HostFileSystem::HostFileSystem(std::string current, std::map<char, std::string> drives)
    : current_(std::move(current)), drives_(std::move(drives)) {}

HostFileSystem::~HostFileSystem() {
  // Descriptors the program left open are closed here; nothing is reported, as a destructor has no
  // caller to tell.
  for (const auto& [fd, writable] : open_fds_) ::close(fd);
}

std::string HostFileSystem::directory_of(int drive) const {
  std::string directory = current_;
  // Drive 1 is A, so 3 looks up 'C'. A letter without a mapping keeps the current directory, as
  // drive 0 does; a negative number or one above 26 is not ready.
  if (drive >= 1 && drive <= 26) {
    auto it = drives_.find(static_cast<char>('A' + drive - 1));
    if (it != drives_.end()) directory = it->second;
  } else if (drive != 0) {
    fail_with(fail::kDiskNotReady);
  }
  struct stat st {};
  // Checked on each call, because a directory may vanish or be unmounted while the program runs.
  if (::stat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) fail_with(fail::kDiskNotReady);
  return directory;
}

HostFileSystem::Resolved HostFileSystem::resolve(std::string_view name) const {
  DosName parsed = parse_or_fail(name);
  Resolved r{directory_of(parsed.drive), dos_spelling(parsed), false};
  // The exact spelling wins and spares a scan of the directory. Otherwise the first match in byte
  // order is taken: with "Letter.txt" and "letter.txt" present, asking for "LETTER.TXT" finds
  // "Letter.txt". Without a match the name stays as given and exists stays false, which is what
  // creating a new file needs.
  if (is_regular(join(r.directory, r.file))) {
    r.exists = true;
    return r;
  }
  for (const std::string& entry : entries_of(r.directory)) {
    if (dos_name_is(entry, parsed) && is_regular(join(r.directory, entry))) {
      r.file = entry;
      r.exists = true;
      break;
    }
  }
  return r;
}

std::string HostFileSystem::path_of(std::string_view name) const {
  Resolved r = resolve(name);
  return join(r.directory, r.file);
}

int HostFileSystem::open(std::string_view name, OpenHow how) {
  Resolved r = resolve(name);
  if (how == OpenHow::Read && !r.exists) fail_with(fail::kFileNotFound);
  std::string path = join(r.directory, r.file);
  // Non-blocking so that a FIFO of that name cannot hang the open.
  int flags = O_CLOEXEC | O_NONBLOCK;
  bool writable = how != OpenHow::Read;
  if (how == OpenHow::Read) flags |= O_RDONLY;
  if (how == OpenHow::Update || how == OpenHow::Append) flags |= O_RDWR | O_CREAT;
  if (how == OpenHow::Replace) flags |= O_RDWR | O_CREAT | O_TRUNC;
  int fd = ::open(path.c_str(), flags, 0666);
  // An existing file that may not be written is still opened for Update, but for reading. The
  // handle is recorded as not writable, so the failure comes at the first write() instead of here.
  // Replace and Append have no such fallback.
  if (fd < 0 && how == OpenHow::Update && r.exists && (errno == EACCES || errno == EROFS)) {
    fd = ::open(path.c_str(), O_CLOEXEC | O_NONBLOCK | O_RDONLY);
    writable = false;
  }
  if (fd < 0) fail_with_errno(errno, path);
  struct stat st {};
  // The type is checked on the descriptor itself, so it holds for what was really opened even if
  // the name changed hands since resolve().
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw DeviceFailure{fail::kFileNotFound, path + ": not a regular file"};
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  open_fds_[fd] = writable;
  return fd;
}

void HostFileSystem::close(int handle) {
  // A handle not in the map is ignored. Closing one twice must not reach the system, since the
  // number may by then belong to another descriptor of the process.
  if (open_fds_.erase(handle)) ::close(handle);
}

size_t HostFileSystem::read(int handle, int64_t offset, char* out, size_t n) {
  size_t done = 0;
  // pread() may return less than asked, so the loop goes on until n bytes are in or the file ends;
  // a count below n therefore means end of file.
  while (done < n) {
    ssize_t got = ::pread(handle, out + done, n - done, offset + static_cast<int64_t>(done));
    if (got < 0 && errno == EINTR) continue;
    // The table turns EBADF into write-protected, which makes no sense for a read, so it is passed
    // on as EIO and becomes a media error.
    if (got < 0) fail_with_errno(errno == EBADF ? EIO : errno);
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

size_t HostFileSystem::write(int handle, int64_t offset, std::string_view bytes) {
  auto it = open_fds_.find(handle);
  // Unknown handles and those opened for reading fail here, before any system call.
  if (it == open_fds_.end() || !it->second) fail_with(fail::kWriteProtected);
  for (;;) {
    ssize_t put = ::pwrite(handle, bytes.data(), bytes.size(), offset);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) fail_with_errno(errno);
    if (put == 0 && !bytes.empty()) fail_with(fail::kDiskFull);
    // May be less than bytes.size(), for instance when the disk fills midway; the caller must
    // write the rest at the advanced offset.
    return static_cast<size_t>(put);
  }
}

int64_t HostFileSystem::size(int handle) {
  struct stat st {};
  if (::fstat(handle, &st) != 0) fail_with_errno(errno);
  return st.st_size;
}

void HostFileSystem::truncate(int handle, int64_t length) {
  while (::ftruncate(handle, length) != 0)
    if (errno != EINTR) fail_with_errno(errno);
}

FileId HostFileSystem::id(int handle) {
  struct stat st {};
  if (::fstat(handle, &st) != 0) fail_with_errno(errno);
  // Device and inode together identify the file whatever name led to it, so an id from here can be
  // compared with one from find().
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

bool HostFileSystem::find(std::string_view name, FileId& id) {
  Resolved r = resolve(name);
  struct stat st {};
  // A missing file gives false and leaves id untouched, but a bad name or a drive that is not
  // ready still throws from resolve().
  if (!r.exists || ::stat(join(r.directory, r.file).c_str(), &st) != 0) return false;
  id = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  return true;
}

void HostFileSystem::remove(std::string_view name) {
  Resolved r = resolve(name);
  if (!r.exists) fail_with(fail::kFileNotFound);
  if (::unlink(join(r.directory, r.file).c_str()) != 0) fail_with_errno(errno);
}

void HostFileSystem::rename(std::string_view from, std::string_view to) {
  Resolved old_file = resolve(from);
  Resolved new_file = resolve(to);
  if (!old_file.exists) fail_with(fail::kFileNotFound);
  // Matching ignores case, so renaming a file to its own name in other capitals also fails as
  // already existing.
  if (new_file.exists) fail_with(fail::kFileExists);
  std::string old_path = join(old_file.directory, old_file.file);
  std::string new_path = join(new_file.directory, new_file.file);
  // No-replace, so that a file appearing meanwhile is not overwritten.
  if (::renameat2(AT_FDCWD, old_path.c_str(), AT_FDCWD, new_path.c_str(), RENAME_NOREPLACE) == 0)
    return;
  // These two mean that the kernel or the file system lacks the no-replace flag; plain rename()
  // then does the work, relying on the existence test above.
  if (errno != EINVAL && errno != ENOSYS) fail_with_errno(errno);
  if (::rename(old_path.c_str(), new_path.c_str()) != 0) fail_with_errno(errno);
}

namespace {

// Where a save really goes: through a link to a file, to that file, so the
// link stays a link. A link to anything else (a device such as /dev/null, a
// pipe) is itself replaced: the rename never lands on what it names.
std::string save_target(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* real = ::realpath(path.c_str(), nullptr);
  // A dangling link has no real path, so the link itself is what the save replaces.
  if (!real) return path;
  std::string target = real;
  std::free(real);
  return is_regular(target) ? target : path;
}

void write_all(int fd, std::string_view bytes, const std::string& path) {
  while (!bytes.empty()) {
    ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) fail_with_errno(errno, path);
    if (put == 0) fail_with(fail::kDiskFull);
    // A short write leaves the tail for the next pass: 4096 of 10000 bytes written leaves 5904.
    bytes.remove_prefix(static_cast<size_t>(put));
  }
}

// A new file beside the target, created the way open() creates one (so the
// umask applies); a leftover of an earlier run that died is replaced.
int create_beside(const std::string& temp) {
  // The second attempt follows the removal of a leftover. O_EXCL makes sure the file is a new one,
  // and an error other than EEXIST is returned at once with errno set for the caller.
  for (int attempt = 0; attempt < 2; ++attempt) {
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
    ::unlink(temp.c_str());
  }
  return -1;
}

}  // namespace

// Written to a temporary file in the same directory, flushed to the disk and
// renamed over the old one: a full disk or a crash leaves the old file or the
// new one, never a mixture or nothing.
void HostFileSystem::save(std::string_view name, std::string_view bytes) {
  std::string path = save_target(path_of(name));
  auto slash = path.rfind('/');
  std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  // For "./LETTER.TXT" and process 4321 this is "./.LETTER.TXT.4321.tmp". It must share the
  // target's directory, because rename() does not cross file systems.
  std::string temp = directory + "." + file + "." + std::to_string(::getpid()) + ".tmp";
  int fd = create_beside(temp);
  if (fd < 0) fail_with_errno(errno, path);
  try {
    struct stat old {};
    // The new file takes over the old one's permission bits, which the rename would otherwise
    // lose.
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);
    write_all(fd, bytes, path);
    // The data must be on the disk before the rename, or a crash could leave the new name over
    // missing contents. EINVAL means the file cannot be synced and is let pass.
    if (::fsync(fd) != 0 && errno != EINVAL) fail_with_errno(errno, path);
    // fd becomes -1 before the result is known, so the handler below does not close the same
    // number again.
    if (::close(std::exchange(fd, -1)) != 0) fail_with_errno(errno, path);
    if (::rename(temp.c_str(), path.c_str()) != 0) fail_with_errno(errno, path);
  } catch (const DeviceFailure&) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    throw;
  }
}

void HostFileSystem::keep_old(std::string_view name) {
  Resolved r = resolve(name);
  if (!r.exists) fail_with(fail::kFileNotFound);
  std::string path = join(r.directory, r.file);
  // "LETTER.TXT" becomes "LETTER.TXT.old"; rename() replaces an earlier file of that name, so one
  // old copy is kept.
  if (::rename(path.c_str(), (path + ".old").c_str()) != 0) fail_with_errno(errno, path);
}

std::vector<std::string> HostFileSystem::list(int drive) {
  std::string directory = directory_of(drive);
  std::vector<std::string> names;
  for (const std::string& entry : entries_of(directory)) {
    DosName parsed;
    // A host file whose own name reads as having a drive letter is left out, since asking for it
    // would lead to that drive instead.
    if (parse_dos_name(entry, parsed) && parsed.drive == 0 && is_regular(join(directory, entry)))
      names.push_back(entry);
  }
  // As a user reads a listing: by name, whatever the case.
  std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return ascii_compare_ignoring_case(a, b) < 0;
  });
  return names;
}

int64_t HostFileSystem::free_bytes(int drive) {
  std::string directory = directory_of(drive);
  struct statvfs vfs {};
  if (::statvfs(directory.c_str(), &vfs) != 0) fail_with_errno(errno);
  // Counts the blocks open to ordinary users, not those reserved for root, in units of f_frsize:
  // 1000 blocks of 4096 give 4096000 bytes.
  return static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
}

}  // namespace qv
