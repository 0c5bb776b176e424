#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <stdexcept>
#include <vector>

#include "devices/clock.h"

namespace qv::test {

// Thrown when the program waits for input with nothing scripted and no
// deadline: with real time it would wait for ever, so the test ends instead.
struct ClockStalled : std::runtime_error {
  ClockStalled() : std::runtime_error("virtual clock: waiting for input that will never come") {}
};

// Time that moves only when the program waits. Doubles that deliver input at
// given times (scripted keyboard, simulated remote) register the time of their
// next event, so a wait for input jumps straight to it.
class VirtualClock : public Clock {
 public:
  // A source answers the time of its next event, or -1 when it has none.
  using EventSource = std::function<int64_t()>;
  // Keys end any wait for input; line bytes only the terminal loop's idle;
  // a request to end (a hang-up) ends every wait, as on the host.
  enum class SourceKind { Keys, Line, EndRequest };

  int64_t now_us() override { return now_; }
  std::tm local_now() override;
  void wait(int64_t deadline_us, bool wake_on_input) override;
  void wait_for_input(int64_t deadline_us) override;
  void wait_for_line(int64_t deadline_us) override;

  void add_source(EventSource source, SourceKind kind = SourceKind::Keys) {
    sources_.push_back({std::move(source), kind});
  }
  void advance_us(int64_t us) { now_ += us; }
  void advance_ticks(double ticks) { now_ += ticks_to_us(ticks); }
  double ticks() const { return now_ * kTicksPerSecond / 1e6; }
  // Local time of day at now_us() == 0.
  void set_local_start(std::tm start) { start_ = start; }
  int waits() const { return waits_; }

 private:
  struct Source {
    EventSource next;
    SourceKind kind;
  };
  int64_t next_event(bool with_keys, bool with_line) const;
  void wait_until(int64_t deadline_us, bool keys, bool line);

  int64_t now_ = 0;
  int waits_ = 0;
  std::tm start_{.tm_sec = 0,
                 .tm_min = 0,
                 .tm_hour = 12,
                 .tm_mday = 22,
                 .tm_mon = 11,
                 .tm_year = 126,
                 .tm_wday = 0,
                 .tm_yday = 0,
                 .tm_isdst = 0,
                 .tm_gmtoff = 0,
                 .tm_zone = nullptr};
  std::vector<Source> sources_;
};

}  // namespace qv::test
