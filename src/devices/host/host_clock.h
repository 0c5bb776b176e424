#pragma once

#include <poll.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "devices/clock.h"
#include "devices/host/unique_fd.h"

namespace qv {

// The host's clock and event loop: waits block in poll() on the terminal, the
// serial line, a signal descriptor and the descriptor that says the program
// was asked to end, never spin, and an idle program wakes up only when
// something happens or a deadline that is really pending comes.
class HostClock : public Clock {
 public:
  struct Hooks {
    int key_fd = -1;                                     // the terminal's input
    std::function<int64_t()> key_deadline;               // a lone ESC becoming Escape; -1 none
    std::function<bool()> key_ready;                     // a key is decoded, or none ever will be
    int end_fd = -1;                                     // readable: asked to end; drained here
    std::function<void()> key_readable;                  // poll() saw the terminal readable
    std::function<bool()> line_ready;                    // a received byte (or failure) waits
    std::function<void(std::vector<pollfd>&)> line_fds;  // the serial line's descriptors
    std::function<int64_t()> line_deadline;              // the line's own timer; -1 none
    std::function<void()> line_service;                  // the line's turn after a wait
    std::function<int64_t(int64_t now)> present;         // coalesced redraw; next frame or -1
    std::function<void()> resized;                       // the terminal changed size
    std::function<void()> continued;                     // the program runs again after a stop
  };

  HostClock();
  HostClock(const HostClock&) = delete;
  HostClock& operator=(const HostClock&) = delete;

  void set_hooks(Hooks hooks) { hooks_ = std::move(hooks); }

  int64_t now_us() override;
  std::tm local_now() override;
  void wait(int64_t deadline_us, bool wake_on_input) override;
  void wait_for_input(int64_t deadline_us) override;
  void wait_for_line(int64_t deadline_us) override;

  // Called on every pass of the busy paths (each poll_key): lets the presenter
  // draw a coalesced frame during a flood, at the cost of one clock read.
  void tick();

  int wakeups() const { return wakeups_; }

 private:
  void wait_for(int64_t deadline_us, bool keys, bool line);
  int poll_timeout_ms(int64_t deadline_us, int64_t now) const;
  void drain_signals();
  void drain_end_requests();

  Hooks hooks_;
  UniqueFd signal_fd_;
  int wakeups_ = 0;
};

}  // namespace qv
