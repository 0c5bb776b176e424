#pragma once

#include <string_view>

namespace qv {

struct SessionState;

inline constexpr std::string_view kHelpLine =
    "^PrtSc=prnt  Alt- T=tran R=recv V=view D=dial E=echo M=mesg X=exit <Home>=Help";

// The print device and the file being sent share channel 3: while a
// transmission holds it, printout pauses (its text is not printed).
bool printer_holds_channel(const SessionState& s);

// The three colour pairs: normal, reversed (status line, headings) and bright
// (alerts, control characters shown as letters).
void set_normal_colours(SessionState& s);
void set_reversed_colours(SessionState& s);
void set_bright_colours(SessionState& s);

// Edits a reply of at most `limit` characters on the current row; the result
// is in s.prompt.reply. continue_reply enters with s.prompt.reply already on the screen.
void read_reply(SessionState& s, int limit);
void continue_reply(SessionState& s);
// Writes a reply's text as continue_reply shows what is typed.
void show_reply_text(SessionState& s, std::string_view text);
void upper_reply(SessionState& s);

void show_status(SessionState& s);
void erase_char(SessionState& s);
void resume_capture(SessionState& s);
void resume_printout(SessionState& s);
void restore_status(SessionState& s);
void draw_help_line(SessionState& s);

}  // namespace qv
