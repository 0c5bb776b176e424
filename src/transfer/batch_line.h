#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/next.h"

namespace qv {

struct SessionState;

// The line as the streaming transfers use it: received bytes in pieces as
// large as the port gives them, output written when the port has taken the
// last piece, waits that end at the first byte, key or deadline, and the
// user's cancel looked at a few times a second rather than at every piece.
struct BatchLine {
  std::vector<char> buffer = std::vector<char>(64 * 1024);
  int64_t next_look_us = 0;   // keys and row 25 are due then
  bool carrier_seen = false;  // the far end was there when the transfer began
  bool cancel_asked = false;
  bool hang_up_asked = false;  // Alt-H: cancelled now, the question asked after
};

inline constexpr int64_t kLookEveryUs = 250'000;

void batch_line_begin(SessionState& s, BatchLine& line);
// How long an answer of the far end may take on this line: two seconds and
// the time four kilobytes take at the line's speed, ten seconds at the most
// (the protocols' own wait).
int64_t answer_wait_us(const SessionState& s);
// How long the last two bytes of a session may take: a fifth of a second
// and the time 64 bytes take at the line's speed.
int64_t farewell_wait_us(const SessionState& s);
// What has come, or nothing.
std::string_view take_received(SessionState& s, BatchLine& line);
// Sends the bytes when the port has taken what went before; true when they
// went (and the text is emptied).
bool send_when_room(SessionState& s, std::string& bytes);
// Waits for a byte, a key, room on the port or the deadline (absolute, -1
// none), whichever comes first.
void wait_a_while(SessionState& s, int64_t deadline_us);
// With nothing to do: false when the far end has gone; otherwise a wait as
// above, until the machine's deadline or the next round of row 25, and then
// the keys typed meanwhile.
bool wait_for_more(SessionState& s, BatchLine& line, int64_t deadline_us);
// The keys typed meanwhile: the user's Alt-R or Alt-T sets cancel_asked,
// Alt-H hang_up_asked as well, other keys are dropped. After every wait (a key may have ended it),
// and on the round of row 25.
void look_at_keys(SessionState& s, BatchLine& line);
// True once in every kLookEveryUs, with the keys looked at: time for row 25.
bool time_to_look(SessionState& s, BatchLine& line);
// The line closed, or a carrier there at the start has gone.
bool far_end_gone(SessionState& s, const BatchLine& line);
// After a cancel: what the far end still had on its way is let pass, until
// the line has been quiet a moment (a second at the most).
void let_the_line_settle(SessionState& s);
// The step after the transfer's end: Alt-H's question when it was pressed
// meanwhile (the transfer could not wait for the answer while its far end
// waited on it), otherwise the end's own.
Next after_transfer(const BatchLine& line, Next end);

}  // namespace qv
