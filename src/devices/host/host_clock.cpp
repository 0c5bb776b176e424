#include "devices/host/host_clock.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

namespace qv {

namespace {

int64_t earliest(int64_t a, int64_t b) {
  if (a < 0) return b;
  if (b < 0) return a;
  return std::min(a, b);
}

}  // namespace

HostClock::HostClock() {
  sigset_t mask;
  sigemptyset(&mask);
  sigaddset(&mask, SIGWINCH);
  // Blocking SIGCONT does not keep the program stopped; it only lets the wait
  // see that it ran again, when a stop it could not catch may have left the
  // terminal in the shell's modes.
  sigaddset(&mask, SIGCONT);
  sigprocmask(SIG_BLOCK, &mask, nullptr);
  signal_fd_ = UniqueFd(signalfd(-1, &mask, SFD_NONBLOCK | SFD_CLOEXEC));
}

int64_t HostClock::now_us() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

std::tm HostClock::local_now() {
  time_t t = time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return local;
}

void HostClock::tick() {
  if (hooks_.present) hooks_.present(now_us());
}

int HostClock::poll_timeout_ms(int64_t deadline_us, int64_t now) const {
  if (deadline_us < 0) return -1;
  int64_t us = std::max<int64_t>(0, deadline_us - now);
  return static_cast<int>(std::min<int64_t>((us + 999) / 1000, INT_MAX));
}

void HostClock::drain_signals() {
  signalfd_siginfo info;
  bool resized = false, continued = false;
  while (read(signal_fd_.fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
    (info.ssi_signo == SIGCONT ? continued : resized) = true;
  if (continued && hooks_.continued) hooks_.continued();
  if (resized && hooks_.resized) hooks_.resized();
}

// Only the wake-up goes; what was asked is kept where the signal left it.
void HostClock::drain_end_requests() {
  char wakes[64];
  while (read(hooks_.end_fd, wakes, sizeof wakes) > 0) {
  }
}

void HostClock::wait(int64_t deadline_us, bool wake_on_input) {
  wait_for(deadline_us, wake_on_input, false);
}

void HostClock::wait_for_input(int64_t deadline_us) { wait_for(deadline_us, true, true); }

void HostClock::wait_for_line(int64_t deadline_us) { wait_for(deadline_us, false, true); }

// One wait: draw what is pending (or note when the next frame is due), then
// poll the descriptors until the first of the caller's deadline, the next
// frame, the lone-ESC deadline and the line's own timer. The terminal is
// watched only when the caller waits for keys, so a pause with keys pending
// does not spin; the line is always serviced (its buffer fills in the
// background) and stops being watched for input once its buffer is full.
void HostClock::wait_for(int64_t deadline_us, bool keys, bool line) {
  int64_t now = now_us();
  if (deadline_us >= 0 && now >= deadline_us) return;
  if (keys && hooks_.key_ready && hooks_.key_ready()) return;
  if (line && hooks_.line_ready && hooks_.line_ready()) return;

  // A frame drawn just now is not drawn again: the wait ends at the next
  // frame's time instead, so a remote that sends in bursts slower than the
  // program takes them in does not get a frame per burst.
  int64_t frame = hooks_.present ? hooks_.present(now) : -1;
  std::vector<pollfd> fds;
  if (signal_fd_) fds.push_back({signal_fd_.fd, POLLIN, 0});
  const size_t end_slot = fds.size();
  if (hooks_.end_fd >= 0) fds.push_back({hooks_.end_fd, POLLIN, 0});
  const bool watch_keys = keys && hooks_.key_fd >= 0;
  const size_t key_slot = fds.size();
  if (watch_keys) fds.push_back({hooks_.key_fd, POLLIN, 0});
  if (hooks_.line_fds) hooks_.line_fds(fds);

  int64_t until = earliest(deadline_us, frame);
  if (keys && hooks_.key_deadline) until = earliest(until, hooks_.key_deadline());
  if (hooks_.line_deadline) until = earliest(until, hooks_.line_deadline());

  ++wakeups_;
  int n = poll(fds.data(), fds.size(), poll_timeout_ms(until, now));
  if (n < 0 && errno != EINTR) return;
  if (signal_fd_ && (fds[0].revents & POLLIN)) drain_signals();
  if (hooks_.end_fd >= 0 && (fds[end_slot].revents & POLLIN)) drain_end_requests();
  if (watch_keys && fds[key_slot].revents && hooks_.key_readable) hooks_.key_readable();
  if (hooks_.line_service) hooks_.line_service();
}

}  // namespace qv
