#include "support/virtual_clock.h"

#include <algorithm>

namespace qv::test {

std::tm VirtualClock::local_now() {
  std::tm t = start_;
  t.tm_sec += static_cast<int>(now_ / 1000000);
  timegm(&t);  // normalises the fields
  return t;
}

int64_t VirtualClock::next_event() const {
  int64_t next = -1;
  for (const auto& source : sources_) {
    int64_t t = source();
    if (t >= 0 && (next < 0 || t < next)) next = t;
  }
  return next;
}

void VirtualClock::wait(int64_t deadline_us, bool wake_on_input) {
  ++waits_;
  int64_t target = deadline_us;
  if (wake_on_input) {
    int64_t event = next_event();
    if (event >= 0 && (target < 0 || event < target)) target = event;
  }
  if (target < 0) throw ClockStalled();
  now_ = std::max(now_, target);
}

}  // namespace qv::test
