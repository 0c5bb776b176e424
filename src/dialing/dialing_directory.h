#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/next.h"

namespace qv {

struct SessionState;
struct DirectoryRecord;

// Alt-D: the 60-entry dialing directory, its pages, revisions and dialing.
Next dialing_directory(SessionState& s);

// ---- Pieces the directory's dialogues share ---------------------------------

// The first and last entries of the page shown.
int first_on_page(const SessionState& s);
int last_on_page(const SessionState& s);
// The screen row of an entry of the page shown.
int entry_row(const SessionState& s, int entry);

// Rows 21 (from column 27) to 25 blanked, the cursor visible afterwards.
void clear_prompt_area(SessionState& s);
// Row 22 blanked; the cursor visible at its column 1.
void clear_question_row(SessionState& s);
// A text from the file or typed by the user, at (row, col): its control
// codes are shown as the reply editor shows them when typed, so that a
// name holding a form feed or a carriage return cannot clear or break the
// page it is listed on.
void put_stored_at(SessionState& s, int row, int col, std::string_view text);
// clear_question_row, the question, and the answer read.
void ask(SessionState& s, std::string_view question, int limit);

// The 79 columns an entry takes on the page.
std::string entry_line(int entry, const DirectoryRecord& record);

// The entry dialogue for an entry of the page shown; `typed` is its number as
// typed. The record is written when the user says it is right.
void revise_entry(SessionState& s, int entry, const std::string& typed);

// How many strip groups a strip/convert string holds: found by its first
// "//", which must end a group; nullopt when it does not.
std::optional<int> strip_string_groups(std::string_view strips);

}  // namespace qv
