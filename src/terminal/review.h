#pragma once

#include <string>

#include "core/next.h"

namespace qv {

struct SessionState;

// Alt-B: the review of the rows that scrolled off the top, shown in place of
// the screen from the screen as it stands. Meanwhile the terminal loop goes
// on as ever (received text reaches the screen behind the review, a capture,
// the printout, a transmission), except that every key is the review's.
Next review_command(SessionState& s);
// A key while the review is shown: PgUp, PgDn, Up, Down, Home and End move
// it, F and B look for a text forward and back, Escape or Alt-B leave it.
Next review_key(SessionState& s, const std::string& key);
// Row 25's figures brought up to date after the screen has moved on behind
// the review; nothing is drawn when nothing has changed.
void review_follow(SessionState& s);
// The screen again, as it now stands.
void end_review(SessionState& s);

}  // namespace qv
