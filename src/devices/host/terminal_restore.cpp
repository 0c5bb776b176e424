#include "devices/host/terminal_restore.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace qv {

namespace {

constexpr int kEndRequests[] = {SIGHUP, SIGTERM, SIGINT};
constexpr int kEndingSignals[] = {SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Only the signal handlers and the functions below touch this.
struct Saved {
  std::atomic<bool> armed{false};
  int fd = -1;
  termios modes{};
  char reset[256] = {};
  size_t reset_len = 0;
  bool handlers_installed = false;
  std::atomic<int> end_signal{0};
  int end_pipe[2] = {-1, -1};  // read end, write end
};
Saved saved;

// A crash from a stack overflow needs a stack of its own to restore on.
alignas(16) char signal_stack[64 * 1024];

void write_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    p += w;
    n -= static_cast<size_t>(w);
  }
}

// Async-signal-safe: an atomic exchange, write and tcsetattr.
void restore() {
  if (!saved.armed.exchange(false)) return;
  int saved_errno = errno;
  write_all(saved.fd, saved.reset, saved.reset_len);
  tcsetattr(saved.fd, TCSANOW, &saved.modes);
  errno = saved_errno;
}

void on_signal(int sig) {
  restore();
  // SA_RESETHAND has put back the default action; the signal is blocked while
  // this runs, so it is delivered with that action as soon as we return.
  raise(sig);
}

// Async-signal-safe: atomics, write, sigaction and raise. Which thread it
// runs on does not matter; the write wakes the event loop's poll.
void on_end_request(int sig) {
  if (!saved.armed) {
    // Nothing holds the terminal: the signal does what it would have done.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
    raise(sig);
    return;
  }
  int none = 0;
  saved.end_signal.compare_exchange_strong(none, sig);
  int saved_errno = errno;
  char wake = 1;
  // A full pipe already has a wake-up in it.
  [[maybe_unused]] ssize_t written = write(saved.end_pipe[1], &wake, 1);
  errno = saved_errno;
}

void at_exit() { restore(); }

sigset_t handled_signals() {
  sigset_t all;
  sigemptyset(&all);
  for (int sig : kEndRequests) sigaddset(&all, sig);
  for (int sig : kEndingSignals) sigaddset(&all, sig);
  return all;
}

// Blocks the handled signals while the saved state changes.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all = handled_signals();
    pthread_sigmask(SIG_BLOCK, &all, &old_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_;
};

void install_handlers() {
  stack_t stack{};
  stack.ss_sp = signal_stack;
  stack.ss_size = sizeof signal_stack;
  sigaltstack(&stack, nullptr);
  for (int sig : kEndingSignals) {
    struct sigaction action {};
    action.sa_handler = on_signal;
    action.sa_flags = SA_RESETHAND | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
  }
  // Without a pipe to wake the loop the requests could not be heard; they
  // then keep their default action.
  if (pipe2(saved.end_pipe, O_NONBLOCK | O_CLOEXEC) == 0) {
    for (int sig : kEndRequests) {
      struct sigaction action {};
      action.sa_handler = on_end_request;
      // Restarted calls keep a request from failing a read or write elsewhere;
      // poll() returns early all the same.
      action.sa_flags = SA_RESTART | SA_ONSTACK;
      action.sa_mask = handled_signals();
      sigaction(sig, &action, nullptr);
    }
  }
  std::atexit(at_exit);
}

}  // namespace

void terminal_restore_arm(int fd) {
  SignalsHeld held;
  termios modes{};
  if (tcgetattr(fd, &modes) != 0) return;  // not a terminal: nothing to restore
  saved.fd = fd;
  saved.modes = modes;
  if (!saved.handlers_installed) {
    install_handlers();
    saved.handlers_installed = true;
  }
  saved.armed = true;
}

void terminal_restore_set_reset(std::string_view bytes) {
  SignalsHeld held;
  saved.reset_len = std::min(bytes.size(), sizeof saved.reset - 1);
  std::memcpy(saved.reset, bytes.data(), saved.reset_len);
}

void terminal_restore_now() {
  SignalsHeld held;
  restore();
}

void terminal_restore_disarm() { saved.armed = false; }

int terminal_end_signal() { return saved.end_signal.load(); }

int terminal_end_fd() { return saved.end_pipe[0]; }

}  // namespace qv
