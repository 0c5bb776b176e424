#pragma once

#include <cstddef>
#include <cstdint>

namespace qv::modem {

// Lets bytes through at the rate of a serial line (ten bits a character), so
// that a call at 2400 bits per second feels like one. Unpaced, everything
// passes at once.
struct LinePacer {
  double bytes_per_us = 0;  // 0: unpaced
  double credit = 0;        // bytes that may go now
  double burst = 1;         // the most credit an idle line saves up
  int64_t last_us = -1;
};

void pacer_set_speed(LinePacer& p, long speed, bool paced);
// How many of wanted bytes may go at now_us; the caller then pacer_spend()s
// what it really sent.
size_t pacer_allowance(LinePacer& p, int64_t now_us, size_t wanted);
void pacer_spend(LinePacer& p, size_t n);
// Bytes come to an empty queue: an idle line saves up no more than the one
// character a UART holds, whatever credit a busy line may keep.
void pacer_restart(LinePacer& p, int64_t now_us);
// When the next batch of a queue of pending bytes may go (-1: unpaced, or
// nothing pending). Batches of about 10 ms keep wake-ups few at high speeds.
int64_t pacer_deadline(const LinePacer& p, int64_t now_us, size_t pending);

}  // namespace qv::modem
