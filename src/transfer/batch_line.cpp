/*
 * Moves bytes between the port and a running transfer, and works out how long to wait and when the
 * far end counts as gone. batch_line_begin has to come first, since it records whether a call was
 * up and sets the time of the first look at the keys. Keys only set flags in BatchLine: the
 * transfer's loop acts on them, and after_transfer reads the hang-up flag at the end.
 */
#include "transfer/batch_line.h"

#include <algorithm>

#include "core/session_state.h"
#include "devices/devices.h"
#include "devices/numeric_text.h"

namespace qv {

namespace {

constexpr int64_t kQuietUs = 200'000;
constexpr int64_t kLongestSettleUs = 1'000'000;

constexpr int64_t kAnswerLeastUs = 2'000'000;
constexpr int64_t kAnswerMostUs = 10'000'000;
// Ten bits on the line for each byte. At 9600 baud 40960 / 9600 gives 4.27 s, so the answer wait
// is 6.27 s; at 300 baud the 10 s limit applies.
constexpr double kAnswerBits = 4096 * 10;

}  // namespace

int64_t answer_wait_us(const SessionState& s) {
  double baud = numeric_value(s.line.baud);
  if (baud <= 0) return kAnswerMostUs;
  auto us = static_cast<int64_t>(kAnswerBits / baud * 1e6);
  return std::min(kAnswerMostUs, kAnswerLeastUs + us);
}

int64_t farewell_wait_us(const SessionState& s) {
  constexpr int64_t kLeastUs = 200'000;
  constexpr double kBits = 64 * 10;
  double baud = numeric_value(s.line.baud);
  if (baud <= 0) return kAnswerMostUs;
  return kLeastUs + static_cast<int64_t>(kBits / baud * 1e6);
}

void batch_line_begin(SessionState& s, BatchLine& line) {
  // If no call was up at the start, far_end_gone later goes by the line being open alone.
  line.carrier_seen = line_is_open(s.dev) && line_has_call(s.dev);
  line.next_look_us = s.dev.clock->now_us() + kLookEveryUs;
  line.cancel_asked = false;
  line.hang_up_asked = false;
}

std::string_view take_received(SessionState& s, BatchLine& line) {
  size_t n = line_take(s.dev, line.buffer.data(), line.buffer.size());
  return {line.buffer.data(), n};
}

// A line that failed to open, or went, takes nothing: the transfer finds the
// far end gone and ends.
bool send_when_room(SessionState& s, std::string& bytes) {
  if (bytes.empty()) return true;
  if (!line_is_open(s.dev)) {
    bytes.clear();
    return true;
  }
  // False leaves the bytes with the caller, who has to offer them again.
  if (!line_sent(s.dev)) return false;
  line_write(s.dev, bytes);
  bytes.clear();
  return true;
}

void wait_a_while(SessionState& s, int64_t deadline_us) {
  s.dev.clock->wait_for_input(deadline_us);
}

void look_at_keys(SessionState& s, BatchLine& line) {
  for (std::string key = poll_key(s.dev); !key.empty(); key = poll_key(s.dev)) {
    int code = scan_code_of(key);
    if (code == scan::kAltR || code == scan::kAltT || code == scan::kAltH) line.cancel_asked = true;
    if (code == scan::kAltH) line.hang_up_asked = true;
  }
}

bool wait_for_more(SessionState& s, BatchLine& line, int64_t deadline_us) {
  if (far_end_gone(s, line)) return false;
  // next_look_us is not moved on here: time_to_look has to run between waits, or the next one
  // starts with its deadline already past.
  int64_t until = deadline_us < 0 ? line.next_look_us : std::min(deadline_us, line.next_look_us);
  wait_a_while(s, until);
  look_at_keys(s, line);
  return true;
}

bool time_to_look(SessionState& s, BatchLine& line) {
  int64_t now = s.dev.clock->now_us();
  if (now < line.next_look_us) return false;
  line.next_look_us = now + kLookEveryUs;
  look_at_keys(s, line);
  return true;
}

bool far_end_gone(SessionState& s, const BatchLine& line) {
  if (!line_is_open(s.dev)) return true;
  return line.carrier_seen && !line_has_call(s.dev);
}

Next after_transfer(const BatchLine& line, Next end) {
  if (!line.hang_up_asked) return end;
  return command_key(scan::kAltH);
}

void let_the_line_settle(SessionState& s) {
  Devices& dev = s.dev;
  char sink[4096];
  int64_t give_up = dev.clock->now_us() + kLongestSettleUs;
  // Each piece that arrives moves quiet_until on by 200 ms, while give_up stays fixed, so a far
  // end that keeps sending can't hold the loop much beyond a second.
  int64_t quiet_until = dev.clock->now_us() + kQuietUs;
  for (;;) {
    int64_t now = dev.clock->now_us();
    if (now >= give_up || now >= quiet_until || !line_is_open(dev)) return;
    if (line_take(dev, sink, sizeof sink) > 0) {
      quiet_until = now + kQuietUs;
      continue;
    }
    dev.clock->wait_for_line(std::min(give_up, quiet_until));
  }
}

}  // namespace qv
