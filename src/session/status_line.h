#pragma once

#include <string_view>

namespace qv {

struct SessionState;

inline constexpr std::string_view kHelpLine =
    "^PrtSc=prnt  Alt- T=tran R=recv V=view D=dial E=echo M=mesg X=exit <Home>=Help";

// The three colour pairs: normal, reversed (status line, headings) and bright
// (alerts, control characters shown as letters).
void set_normal_colours(SessionState& s);
void set_reversed_colours(SessionState& s);
void set_bright_colours(SessionState& s);

// The text on row 25 in the status colours, at most 78 characters; the
// cursor goes back where it was and its place is kept in s.prompt.
void show_status(SessionState& s, std::string_view text);
// Row 25 as the terminal shows it: the Alt-key strip while any Alt-key string
// is set, the help line (or a blank row) otherwise.
void restore_status(SessionState& s);
void draw_help_line(SessionState& s);
// The ten Alt-key cells on row 25.
void draw_alt_strip(SessionState& s);
// "<<", the text and ">>" at the cursor in the bright colours.
void show_alert(SessionState& s, std::string_view text);

}  // namespace qv
