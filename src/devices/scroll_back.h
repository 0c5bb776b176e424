#pragma once

// The kept rows and the review's document over them, as pure functions of
// the screen model: the screen services keep the rows, the presenter draws
// the review with review_row, and the terminal moves and searches with the
// rest. Document rows are numbered as ReviewView says.

#include <cstdint>
#include <string_view>

#include "devices/screen_model.h"

namespace qv {

// Keeps a row that has just scrolled off, over the oldest once the ring is full.
void scroll_back_keep(ScrollBack& kept, const ScreenRow& row);

// The ways a row can be packed into a KeptRow; the keeping takes the widest
// the processor has. Each gives the same result (the tests hold them to the
// plain one). pack_row does nothing for a way that is not available.
enum class PackWay { Plain, Sse2, Avx2 };
bool pack_way_available(PackWay way);
void pack_row(const ScreenRow& row, KeptRow& out, PackWay way);

// The oldest document row still there, and one past the newest (the last
// of rows 1-24 of the shown page).
int64_t document_first(const ScreenModel& m);
int64_t document_end(const ScreenModel& m);
// The highest top that still fills the 24 rows (the screen as it stands).
int64_t document_last_top(const ScreenModel& m);
// A top moved into [document_first, document_last_top].
int64_t document_clamp(const ScreenModel& m, int64_t top);
// Row n of the document; n lies in [document_first, document_end).
ScreenRow document_row(const ScreenModel& m, int64_t n);

// Whether the characters of a row hold the text, ASCII letters matching in
// either case. An empty text is never found.
bool row_holds(const ScreenRow& row, std::string_view text);
// The first row from `from` on (backward: from `from` down) that holds the
// text, or -1; `from` may lie outside the document.
int64_t document_find(const ScreenModel& m, std::string_view text, int64_t from, bool backward);

// Row r (1-25) as the review shows it: rows 1-24 from the view's top (kept
// within the document), those holding its mark reversed; row 25 its status.
ScreenRow review_row(const ScreenModel& m, int r);

// A row of text in one colour, blank after the text, cut at 80 characters.
ScreenRow text_row(std::string_view text, Cell pen);

}  // namespace qv
