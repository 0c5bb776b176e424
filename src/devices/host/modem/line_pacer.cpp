/*
 * A token bucket: elapsed time earns credit up to burst, and sent bytes use it up. Asking for an
 * allowance banks the time since last_us but takes nothing off; spending does that. A rate of 0
 * bypasses the accounting.
 */
#include "devices/host/modem/line_pacer.h"

#include <algorithm>
#include <cmath>

namespace qv::modem {

namespace {
constexpr double kBitsPerCharacter = 10;
constexpr double kBatchUs = 10000;
constexpr double kBurstUs = 50000;
}  // namespace

void pacer_set_speed(LinePacer& p, long speed, bool paced) {
  p.bytes_per_us = paced && speed > 0 ? static_cast<double>(speed) / kBitsPerCharacter / 1e6 : 0;
  // The floor of 1 lets slow lines send at all: 110 bps would save only 0.55 byte, which the
  // allowance truncates to 0.
  p.burst = std::max(1.0, p.bytes_per_us * kBurstUs);
  p.credit = std::min(p.credit, p.burst);
}

size_t pacer_allowance(LinePacer& p, int64_t now_us, size_t wanted) {
  if (p.bytes_per_us <= 0) return wanted;
  if (p.last_us >= 0 && now_us > p.last_us)
    p.credit =
        std::min(p.burst, p.credit + static_cast<double>(now_us - p.last_us) * p.bytes_per_us);
  p.last_us = now_us;
  return std::min(wanted, static_cast<size_t>(p.credit));
}

void pacer_spend(LinePacer& p, size_t n) {
  if (p.bytes_per_us > 0) p.credit = std::max(0.0, p.credit - static_cast<double>(n));
}

void pacer_restart(LinePacer& p, int64_t now_us) {
  if (p.bytes_per_us <= 0) return;
  // Banks the idle time and moves last_us before the cap; otherwise the next allowance would
  // credit that time again.
  pacer_allowance(p, now_us, 0);
  p.credit = std::min(p.credit, 1.0);
}

int64_t pacer_deadline(const LinePacer& p, int64_t now_us, size_t pending) {
  if (p.bytes_per_us <= 0 || pending == 0) return -1;
  // At 300 bps, 10 ms earns 0.3 byte, so the batch is 1 byte, due 33334 us after zero credit.
  double batch =
      std::min({static_cast<double>(pending), p.burst, std::max(1.0, p.bytes_per_us * kBatchUs)});
  double missing = batch - p.credit;
  if (missing <= 0) return now_us;
  int64_t from = p.last_us >= 0 ? p.last_us : now_us;
  return std::max(now_us, from + static_cast<int64_t>(std::ceil(missing / p.bytes_per_us)));
}

}  // namespace qv::modem
