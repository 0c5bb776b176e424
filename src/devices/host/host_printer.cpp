#include "devices/host/host_printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <utility>

#include "devices/device_error.h"

namespace qv {

namespace {

[[noreturn]] void timed_out() { throw DeviceFailure{fail::kTimeout}; }

// A command that has gone away must fail the write, not end the program with
// SIGPIPE; the signal is held back while writing and a pending one dropped.
class SigpipeHeld {
 public:
  SigpipeHeld() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &saved_);
  }
  ~SigpipeHeld() {
    timespec none{};
    while (sigtimedwait(&pipe_, nullptr, &none) == SIGPIPE) {
    }
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
  }
  SigpipeHeld(const SigpipeHeld&) = delete;
  SigpipeHeld& operator=(const SigpipeHeld&) = delete;

 private:
  sigset_t pipe_{};
  sigset_t saved_{};
};

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void exec_command(const char* command, int input) {
  setpgid(0, 0);
  dup2(input, STDIN_FILENO);
  int null = ::open("/dev/null", O_WRONLY);
  if (null >= 0) {
    // The screen belongs to the program; the command's own output would garble it.
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
  }
  for (int fd = 3; fd < 1024; ++fd) ::close(fd);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  signal(SIGPIPE, SIG_DFL);
  execl("/bin/sh", "sh", "-c", command, static_cast<char*>(nullptr));
  _exit(127);
}

}  // namespace

HostPrinter::HostPrinter(std::string target, std::string directory, int write_timeout_ms)
    : target_(std::move(target)),
      directory_(std::move(directory)),
      write_timeout_ms_(write_timeout_ms) {}

HostPrinter::~HostPrinter() {
  for (int device = 1; device <= 3; ++device) close(device);
  reap_finished();
}

std::string HostPrinter::file_name(int device) { return "lpt" + std::to_string(device) + ".txt"; }

HostPrinter::Job& HostPrinter::job(int device) {
  if (device < 1 || device > 3) throw std::out_of_range("no such printer");
  return jobs_[static_cast<size_t>(device - 1)];
}

void HostPrinter::open(int device) {
  Job& j = job(device);
  if (j.fd) return;
  reap_finished();
  if (!target_.empty() && target_[0] == '|')
    start_command(j);
  else
    open_file(j, device);
}

void HostPrinter::open_file(Job& j, int device) {
  std::string path = target_.empty() ? directory_ + "/" + file_name(device) : target_;
  // A FIFO stays non-blocking, so that one nobody reads (open fails) or whose
  // reader stops times out as a command that stops reading does, instead of
  // holding the program for ever. Files and devices write as usual: a
  // printer driver may offer no poll() for the wait on a busy port.
  j.fd =
      UniqueFd(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0666));
  if (!j.fd) timed_out();
  struct stat st {};
  if (::fstat(j.fd.fd, &st) == 0 && !S_ISFIFO(st.st_mode) && !S_ISSOCK(st.st_mode))
    ::fcntl(j.fd.fd, F_SETFL, ::fcntl(j.fd.fd, F_GETFL) & ~O_NONBLOCK);
}

void HostPrinter::start_command(Job& j) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) timed_out();
  UniqueFd read_end(fds[0]), write_end(fds[1]);
  std::string command = target_.substr(1);
  pid_t pid = fork();
  if (pid == 0) exec_command(command.c_str(), read_end.fd);
  read_end.reset();
  if (pid < 0) timed_out();
  setpgid(pid, pid);
  ::fcntl(write_end.fd, F_SETFL, ::fcntl(write_end.fd, F_GETFL) | O_NONBLOCK);
  j = Job{std::move(write_end), pid, false};
}

void HostPrinter::write(int device, std::string_view bytes) {
  Job& j = job(device);
  if (!j.fd) timed_out();
  SigpipeHeld held;
  while (!bytes.empty()) {
    ssize_t put = ::write(j.fd.fd, bytes.data(), bytes.size());
    if (put > 0) {
      bytes.remove_prefix(static_cast<size_t>(put));
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && errno == EAGAIN) {
      // A command that stops reading is a printer that stops answering.
      pollfd p{j.fd.fd, POLLOUT, 0};
      int ready = ::poll(&p, 1, write_timeout_ms_);
      if (ready > 0 || (ready < 0 && errno == EINTR)) continue;
      j.stuck = true;
    }
    timed_out();
  }
}

void HostPrinter::close(int device) {
  Job& j = job(device);
  if (!j.fd) return;
  j.fd.reset();
  if (j.command > 0) {
    if (j.stuck) kill(-j.command, SIGTERM);
    finishing_.push_back(j.command);
  }
  j = Job{};
  reap_finished();
}

void HostPrinter::reap_finished() {
  std::erase_if(finishing_, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

void HostPrinter::wait_for_commands() {
  for (pid_t pid : finishing_)
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  finishing_.clear();
}

}  // namespace qv
