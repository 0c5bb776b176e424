/*
 * Moves simulated time in jumps: a wait takes the earlier of its deadline and the next event of
 * the sources it listens to, and sets the clock there.
 */
#include "support/virtual_clock.h"

#include <algorithm>

namespace qv::test {

std::tm VirtualClock::local_now() {
  std::tm t = start_;
  t.tm_sec += static_cast<int>(now_ / 1000000);
  timegm(&t);  // normalises the fields
  return t;
}

int64_t VirtualClock::next_event(bool with_keys, bool with_line) const {
  int64_t next = -1;
  for (const auto& source : sources_) {
    if (source.kind == SourceKind::Keys && !with_keys) continue;
    if (source.kind == SourceKind::Line && !with_line) continue;
    int64_t t = source.next();
    if (t >= 0 && (next < 0 || t < next)) next = t;
  }
  return next;
}

void VirtualClock::wait(int64_t deadline_us, bool wake_on_input) {
  wait_until(deadline_us, wake_on_input, false);
}

void VirtualClock::wait_for_input(int64_t deadline_us) { wait_until(deadline_us, true, true); }

void VirtualClock::wait_for_line(int64_t deadline_us) { wait_until(deadline_us, false, true); }

void VirtualClock::wait_until(int64_t deadline_us, bool keys, bool line) {
  ++waits_;
  int64_t target = deadline_us;
  int64_t event = next_event(keys, line);
  if (event >= 0 && (target < 0 || event < target)) target = event;
  if (target < 0) throw ClockStalled();
  // A deadline or event already past leaves the time as it is: at 500, an event due at 300 ends
  // the wait without turning the clock back.
  now_ = std::max(now_, target);
}

}  // namespace qv::test
