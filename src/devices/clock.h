#pragma once

#include <cstdint>
#include <ctime>

namespace qv {

inline constexpr double kTicksPerSecond = 18.2;

// Microseconds in n clock ticks of 1/18.2 s.
constexpr int64_t ticks_to_us(double ticks) {
  return static_cast<int64_t>(ticks * 1e6 / kTicksPerSecond);
}

// Time, and the one place where the program waits. The host's clock idles in
// poll() on the terminal and line descriptors; the tests' virtual clock jumps
// to the deadline (or to the next scripted event).
class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic time in microseconds.
  virtual int64_t now_us() = 0;
  // Local wall-clock time of day and date.
  virtual std::tm local_now() = 0;
  // Idles until deadline_us (absolute, from now_us(); -1 for none) or, when
  // wake_on_input, until a key may have arrived. Received bytes keep filling
  // the line's buffer meanwhile but do not end the wait, so a dialogue waiting
  // for a key does not spin while the remote talks. May return early; callers
  // re-check what they wait for.
  virtual void wait(int64_t deadline_us, bool wake_on_input) = 0;
  // The same, ending also when a received byte may be waiting: the terminal
  // loop's idle.
  virtual void wait_for_input(int64_t deadline_us) { wait(deadline_us, true); }
  // Ending when a received byte may be waiting, but not for keys: the
  // transfers' one-tick polls of the line, which look at keys on their own.
  virtual void wait_for_line(int64_t deadline_us) { wait_for_input(deadline_us); }
};

}  // namespace qv
