#pragma once

#include <string_view>

namespace qv {

struct SessionState;

// The line every command ends with before the terminal takes over again.
inline constexpr std::string_view kProceed = "===Proceed ...";

// Edits a reply of at most `limit` characters on the current row; the result
// is in s.prompt.reply. continue_reply enters with s.prompt.reply already on the screen.
void read_reply(SessionState& s, int limit);
void continue_reply(SessionState& s);
// Writes a reply's text as continue_reply shows what is typed.
void show_reply_text(SessionState& s, std::string_view text);
void upper_reply(SessionState& s);
// The answer to a y/n question: one key, not shown, put in s.prompt.reply in
// upper case; only y or Y is yes. An extended key is no answer (it counts as
// 0, and its scan code goes with it, never to come back as a typed key).
bool answer_is_yes(SessionState& s);
// An empty line and "===Proceed ...": how a dialogue hands back to the terminal.
void put_proceed(SessionState& s);
// Takes back the character left of the cursor.
void erase_char(SessionState& s);

// Text at a place on the screen, in the colours in force.
void put_at(SessionState& s, int row, int col, std::string_view text);
// A message and a line end at the cursor. One that would not fit in what is
// left of the cursor's row (right after the reminder box, or after a typed
// answer) begins on the next row instead of being split at the edge.
void put_message_line(SessionState& s, std::string_view text);

}  // namespace qv
