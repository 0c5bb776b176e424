#include "terminal/review.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "core/session_state.h"
#include "devices/ascii.h"
#include "devices/control_chars.h"
#include "devices/devices.h"
#include "devices/scroll_back.h"

namespace qv {

namespace {

constexpr int64_t kPage = kScrollRows;
constexpr size_t kLongestSearch = 40;

constexpr std::string_view kMoveKeys = "PgUp PgDn \x18 \x19 Home End  F=find B=find back  Esc=end ";
constexpr std::string_view kTypingKeys = "Enter=find  Esc=cancel ";

// The keys that move the review: by a number of rows, or to either end.
enum class To { By, Oldest, Newest };
struct Move {
  int scan;
  To to;
  int64_t rows;
};
constexpr Move kMoves[] = {
    {scan::kPgUp, To::By, -kPage}, {scan::kPgDn, To::By, kPage}, {scan::kUp, To::By, -1},
    {scan::kDown, To::By, 1},      {scan::kHome, To::Oldest, 0}, {scan::kEnd, To::Newest, 0},
};

const ScreenModel& model(const SessionState& s) { return s.dev.screen; }
int64_t top_now(const SessionState& s) { return document_clamp(model(s), model(s).review.top); }

// Rows are numbered for the user from the oldest still kept.
std::string position(const SessionState& s, int64_t top) {
  const int64_t first = document_first(model(s));
  const int64_t total = document_end(model(s)) - first;
  return std::to_string(top - first + 1) + "-" + std::to_string(top - first + kPage) + "/" +
         std::to_string(total);
}

// The left of row 25 says where the review stands, or what is being typed;
// the right which keys work.
std::string status_text(const SessionState& s, int64_t top, int& cursor_col) {
  const ReviewState& r = s.review;
  std::string left, right;
  cursor_col = 0;
  if (r.typing) {
    left = (r.backward ? " Find back: " : " Find: ") + r.typed;
    cursor_col = static_cast<int>(left.size()) + 1;
    right = kTypingKeys;
  } else {
    left = r.note.empty() ? " REVIEW " + position(s, top) : " " + r.note;
    right = kMoveKeys;
  }
  // A long text looked for gives way to the keys.
  left.resize(std::min(left.size(), kScreenCols - 1 - right.size()));
  return left + std::string(kScreenCols - left.size() - right.size(), ' ') + right;
}

Cell status_pen(const SessionState& s) {
  Cell pen;
  pen.fg = static_cast<uint8_t>(s.work.background & 15);
  pen.bg = static_cast<uint8_t>(s.work.foreground & 7);
  return pen;
}

ReviewView view_at(const SessionState& s, int64_t top) {
  ReviewView view;
  view.top = document_clamp(model(s), top);
  // A text left from an earlier review is offered again but not marked.
  if (s.review.found >= 0) view.mark = s.review.search;
  view.status = text_row(status_text(s, view.top, view.cursor_col), status_pen(s));
  return view;
}

void show_at(SessionState& s, int64_t top) { screen_show_review(s.dev, view_at(s, top)); }

const Move* move_for(int scan) {
  for (const Move& m : kMoves)
    if (m.scan == scan) return &m;
  return nullptr;
}

int64_t moved_top(const SessionState& s, const Move& m) {
  switch (m.to) {
    case To::Oldest: return document_first(model(s));
    case To::Newest: return document_last_top(model(s));
    case To::By: break;
  }
  return top_now(s) + m.rows;
}

// The search goes on from the row it found last while that row is in view,
// otherwise from the edge of the view it looks away from; a row found out
// of view comes to the top.
void search(SessionState& s, const std::string& text) {
  ReviewState& r = s.review;
  const int64_t top = top_now(s);
  const bool in_view = r.found >= top && r.found < top + kPage;
  const int64_t from =
      r.backward ? (in_view ? r.found - 1 : top + kPage - 1) : (in_view ? r.found + 1 : top);
  r.search = text;
  int64_t found = document_find(model(s), text, from, r.backward);
  if (found < 0) {
    beep(s.dev);
    r.note = "\"" + text + "\" not found";
    show_at(s, top);
    return;
  }
  r.found = found;
  show_at(s, found >= top && found < top + kPage ? top : found);
}

void start_typing(SessionState& s, bool backward) {
  s.review.typing = true;
  s.review.backward = backward;
  s.review.typed.clear();
  show_at(s, top_now(s));
}

// Enter alone looks for the last text again.
void typing_key(SessionState& s, const std::string& key) {
  ReviewState& r = s.review;
  const char c = key.size() == 1 ? key[0] : '\0';
  if (c == kEnter) {
    r.typing = false;
    std::string text = r.typed.empty() ? r.search : r.typed;
    if (text.empty()) return show_at(s, top_now(s));
    return search(s, text);
  }
  if (c == kEscape) {
    r.typing = false;
  } else if (c == kBackspace) {
    if (!r.typed.empty()) r.typed.pop_back();
  } else if (key.size() == 1 && static_cast<unsigned char>(c) >= ' ' && c != kDelete &&
             r.typed.size() < kLongestSearch) {
    r.typed += c;
  } else {
    beep(s.dev);
  }
  show_at(s, top_now(s));
}

}  // namespace

Next review_command(SessionState& s) {
  s.review.typing = false;
  s.review.note.clear();
  s.review.found = -1;
  show_at(s, document_last_top(model(s)));
  return go(Step::LoopTop);
}

Next review_key(SessionState& s, const std::string& key) {
  ReviewState& r = s.review;
  r.note.clear();
  // Escape while a text is typed only drops the text.
  if (scan_code_of(key) == scan::kAltB || (!r.typing && key == std::string(1, kEscape))) {
    end_review(s);
    return go(Step::LoopTop);
  }
  if (r.typing) {
    typing_key(s, key);
  } else if (const Move* m = is_extended(key) ? move_for(scan_code_of(key)) : nullptr) {
    show_at(s, moved_top(s, *m));
  } else if (key.size() == 1 && (ascii_upper(key[0]) == 'F' || ascii_upper(key[0]) == 'B')) {
    start_typing(s, ascii_upper(key[0]) == 'B');
  } else {
    beep(s.dev);
    show_at(s, top_now(s));
  }
  return go(Step::LoopTop);
}

void review_follow(SessionState& s) {
  if (!screen_review_shown(s.dev)) return;
  ReviewView view = view_at(s, model(s).review.top);
  const ReviewView& shown = model(s).review;
  if (view.top == shown.top && view.status == shown.status) return;
  screen_show_review(s.dev, std::move(view));
}

void end_review(SessionState& s) {
  s.review.typing = false;
  s.review.note.clear();
  if (screen_review_shown(s.dev)) screen_end_review(s.dev);
}

}  // namespace qv
