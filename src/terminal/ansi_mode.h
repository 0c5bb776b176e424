#pragma once

#include <string>
#include <string_view>

#include "core/next.h"

namespace qv {

struct SessionState;

// Alt-A: ANSI mode on or off. On, it switches IBM 3101 mode off.
Next ansi_toggle(SessionState& s);
// Into the mode and out of it, without a word: start-up and IBM 3101 mode.
void ansi_enter(SessionState& s);
void ansi_leave(SessionState& s);

// Shows a received block by the ANSI rules, rows 1-24; answers the host
// where it asked, and prints what printout and the printer controller owe.
void ansi_receive(SessionState& s, std::string_view block);

// An ESC[M held for a tune that did not come: due now, and carried out.
bool ansi_tune_due(const SessionState& s);
void ansi_settle(SessionState& s);
// When the terminal's idle must end to settle it (-1: nothing held).
int64_t ansi_wake_us(const SessionState& s);

// A sequence the remote left unfinished ends where the remote can no longer
// be speaking (the modem's result, a reopened line): nothing of it is kept.
bool ansi_in_sequence(const SessionState& s);
void ansi_end_sequence(SessionState& s);

// Typed text as the host reads it: UTF-8 for a host that sends UTF-8.
std::string ansi_typed(const SessionState& s, const std::string& text);

}  // namespace qv
