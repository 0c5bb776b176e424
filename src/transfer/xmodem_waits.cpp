#include <string>

#include "core/session_state.h"
#include "devices/devices.h"
#include "session/line_settings.h"
#include "transfer/xmodem.h"
#include "transfer/xmodem_engine.h"

namespace qv {

namespace {

constexpr double kReadTicks = 73;
constexpr int kIntervalSeconds = 10;
constexpr int kSecondsPerDay = 24 * 60 * 60;
constexpr int kIntervalsAllowed = 9;
// Ten whole seconds of the time of day cannot have passed sooner than this.
constexpr int64_t kIntervalSleepUs = (kIntervalSeconds - 1) * int64_t{1000000};

int digits_at(const std::string& text, size_t at) {
  if (text.size() < at + 2) return 0;
  return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

int seconds_of_day(Devices& dev) {
  std::string t = clock_time(dev);  // hh:mm:ss
  return digits_at(t, 0) * 3600 + digits_at(t, 3) * 60 + digits_at(t, 6);
}

}  // namespace

// The one-tick polls are one wait that ends when a byte comes: a transfer
// over a fast link never sits out a tick.
std::string xm_read(SessionState& s) {
  Devices& dev = s.dev;
  const int64_t give_up = dev.clock->now_us() + ticks_to_us(kReadTicks);
  for (;;) {
    int waiting = line_waiting(dev);
    if (waiting > 0) return line_read(dev, waiting);
    if (dev.clock->now_us() >= give_up) return {};
    dev.clock->wait_for_line(give_up);
  }
}

// A remote that keeps sending faster than the bytes can be dropped would
// hold the drain for ever, and with it the user's cancel keys: it stops once
// it has dropped a few receive buffers' worth, and the protocol's own checks
// take the rest.
//
// What it drops is looked at for the end of the call: a drain after a quiet
// spell is where the modem's NO CARRIER lands.
void xm_drain(SessionState& s) {
  constexpr int kMostDropped = 16 * 4096;
  int dropped = 0;
  for (int waiting = line_waiting(s.dev); waiting > 0 && dropped < kMostDropped;
       waiting = line_waiting(s.dev)) {
    std::string bytes = line_read(s.dev, waiting);
    dropped += static_cast<int>(bytes.size());
    xm_call_ended(s, bytes);
  }
}

void xm_check_cancel(SessionState& s) {
  int code = scan_code_of(poll_key(s.dev));
  if (code == scan::kAltR || code == scan::kAltT || code == scan::kAltH)
    s.xmodem.cancel_asked = true;
  if (code == scan::kAltH) s.xmodem.hang_up_asked = true;
}

// The transfer cannot wait for the answer while its far end waits on it, so
// Alt-H cancels first and asks after.
Next xm_after_end(SessionState& s, Next end) {
  if (!s.xmodem.hang_up_asked) return end;
  s.xmodem.hang_up_asked = false;
  return command_key(scan::kAltH);
}

void xm_timer_start(SessionState& s) {
  s.xmodem.start_seconds = seconds_of_day(s.dev);
  s.xmodem.start_us = s.dev.clock->now_us();
}

bool xm_timer_elapsed(SessionState& s) {
  int passed = (seconds_of_day(s.dev) - s.xmodem.start_seconds + kSecondsPerDay) % kSecondsPerDay;
  return passed >= kIntervalSeconds;
}

void xm_retry(SessionState& s) {
  if (s.xmodem.intervals < kIntervalsAllowed) {
    xm_timer_start(s);
    ++s.xmodem.intervals;
    return;
  }
  s.xmodem.cancel_asked = true;
}

void xm_wait_interval(SessionState& s) {
  Devices& dev = s.dev;
  while (!xm_timer_elapsed(s)) {
    int64_t now = dev.clock->now_us();
    int64_t sleep_until = s.xmodem.start_us + kIntervalSleepUs;
    dev.clock->wait(now < sleep_until ? sleep_until : now + ticks_to_us(1), false);
  }
}

std::string xm_wait_start(SessionState& s) {
  s.xmodem.cancel_asked = false;
  s.xmodem.intervals = 0;
  xm_timer_start(s);
  for (;;) {
    std::string got = xm_read(s);
    xm_check_cancel(s);
    if (s.xmodem.cancel_asked) return {};
    if (!got.empty() &&
        (got[0] == xmodem::kSoh || got[0] == xmodem::kEot || got[0] == xmodem::kCan))
      return got;
    if (xm_call_ended(s, got)) return {};
    xm_drain(s);
    if (s.xmodem.call_lost) return {};
    line_write(s.dev, std::string(1, xmodem::kNak));
    xm_wait_interval(s);
    xm_retry(s);
  }
}

void xm_keep_for_terminal(SessionState& s, std::string_view text) {
  std::string& kept = s.xmodem.remote_text;
  kept.append(text);
  if (kept.size() > kReceiveBufferSize) kept.erase(0, kept.size() - kReceiveBufferSize);
}

void xm_hand_to_terminal(SessionState& s) {
  line_unread(s.dev, s.xmodem.remote_text);
  s.xmodem.remote_text.clear();
}

bool xm_call_ended(SessionState& s, std::string_view unused) {
  if (s.xmodem.call_lost) return true;
  if (!call_ended(s, unused)) return false;
  s.xmodem.call_lost = true;
  xm_keep_for_terminal(s, unused);
  return true;
}

}  // namespace qv
