#include "devices/host/presenter.h"

#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <curses.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "devices/cp437.h"
#include "devices/host/terminal_restore.h"
#include "devices/scroll_back.h"

namespace qv {

namespace {

// PC colour numbers (blue 1, green 2, cyan 3, red 4, ...) in curses order.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// With eight colours one combination has no pair of its own (see
// setup_colours); the others are numbered from 1 around it.
constexpr int kReversedOnly = 7 * 8 + 0;  // background 7, foreground 0

short eight_colour_pair(int fg, int bg) {
  int n = bg * 8 + fg;
  return static_cast<short>(n < kReversedOnly ? n + 1 : n);
}

// A cell no model holds, so that an invalid frame redraws every cell.
constexpr Cell kNeverDrawn{0, 0xFF, 0xFF, 0xFF};

std::string capability(const char* name) {
  const char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  return s;
}

std::FILE* open_stream(int fd, const char* mode) {
  int copy = dup(fd);
  if (copy < 0) return nullptr;
  std::FILE* f = fdopen(copy, mode);
  if (f == nullptr) close(copy);
  return f;
}

// tmux sends the keypad's Enter as a line feed, the code of Ctrl-Enter, to a
// pane whose keypad is numeric, and as ESC O M, which the key decoder reads as
// Enter, to one in application mode. A multiplexer keeps the outer terminal's
// keypad in application mode whatever the pane asks, so this changes nothing
// else. A terminal of its own keeps the numeric keypad: rxvt's would send its
// arrows as digits with NumLock off.
bool inside_multiplexer() {
  if (std::getenv("TMUX") != nullptr) return true;
  const char* type = std::getenv("TERM");
  std::string_view name = type != nullptr ? type : "";
  return name.starts_with("tmux") || name.starts_with("screen");
}

}  // namespace

Presenter::Presenter(int in_fd, int out_fd) : out_fd_(out_fd) {
  terminal_restore_arm(isatty(out_fd) ? out_fd : in_fd);
  in_ = open_stream(in_fd, "r");
  out_ = open_stream(out_fd, "w");
  if (in_ != nullptr && out_ != nullptr) term_ = newterm(nullptr, out_, in_);
  // A screen of fixed rows needs a terminal that can place the cursor.
  if (term_ != nullptr && capability("cup").empty()) {
    endwin();
    delscreen(term_);
    term_ = nullptr;
  }
  if (term_ == nullptr) {
    terminal_restore_now();
    if (in_ != nullptr) std::fclose(in_);
    if (out_ != nullptr) std::fclose(out_);
    const char* type = std::getenv("TERM");
    throw std::runtime_error(std::string("cannot draw the screen on terminal type \"") +
                             (type != nullptr ? type : "") + "\" (set TERM)");
  }
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, inside_multiplexer() ? TRUE : FALSE);  // keys are read from in_fd
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  def_prog_mode();  // the modes continued() puts back
  setup_colours();
  lines_ = LINES;
  cols_ = COLS;
  set_reset_bytes();
}

Presenter::~Presenter() {
  endwin();
  terminal_restore_disarm();
  delscreen(term_);
  std::fclose(in_);
  std::fclose(out_);
}

// Pair 0 is left alone everywhere: curses paints it in the terminal's own
// default colours, which may be black on white. Sixteen colours take a pair
// per combination. Eight-colour terminals have 64 pairs, so 63 usable ones:
// bright is bold there, and black on light grey (the reversed colours of the
// status line) is drawn as light grey on black reversed, which looks the same
// as long as the text is not bright.
void Presenter::setup_colours() {
  if (!has_colors() || start_color() == ERR) return;
  // Otherwise curses takes the terminal's defaults for white on black and
  // leaves out colours it thinks are already there.
  use_default_colors();
  if (COLORS >= 16 && COLOR_PAIRS >= 1 + 8 * 16) {
    palette_ = Palette::Sixteen;
    for (int bg = 0; bg < 8; ++bg)
      for (int fg = 0; fg < 16; ++fg)
        init_pair(static_cast<short>(1 + bg * 16 + fg),
                  static_cast<short>(kCursesColour[fg & 7] + (fg & 8)), kCursesColour[bg]);
  } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
    palette_ = Palette::Eight;
    for (int bg = 0; bg < 8; ++bg)
      for (int fg = 0; fg < 8; ++fg)
        if (bg * 8 + fg != kReversedOnly)
          init_pair(eight_colour_pair(fg, bg), kCursesColour[fg], kCursesColour[bg]);
  }
}

int Presenter::attributes_of(const Cell& c, short* pair) const {
  int attrs = c.blink ? A_BLINK : A_NORMAL;
  switch (palette_) {
    case Palette::Sixteen: *pair = static_cast<short>(1 + c.bg * 16 + c.fg); break;
    case Palette::Eight:
      if (c.bg * 8 + (c.fg & 7) == kReversedOnly) {
        *pair = eight_colour_pair(c.bg, c.fg & 7);
        attrs |= A_REVERSE;
      } else {
        *pair = eight_colour_pair(c.fg & 7, c.bg);
      }
      if (c.fg & 8) attrs |= A_BOLD;
      break;
    case Palette::Mono:
      *pair = 0;
      if (c.fg & 8) attrs |= A_BOLD;
      if (c.bg != 0) attrs |= A_REVERSE;
      break;
  }
  return attrs;
}

// What the restore sends on a signal: CAN to end a sequence the signal may
// have cut short, the cursor to the bottom row, normal attributes and
// colours, the cursor shown, out of the alternate screen.
void Presenter::set_reset_bytes() {
  std::string bytes = "\x18";
  std::string cup = capability("cup");
  if (!cup.empty() && lines_ > 0) bytes += tiparm(cup.c_str(), lines_ - 1, 0);
  for (const char* name : {"sgr0", "op", "cnorm", "rmkx", "rmcup"}) bytes += capability(name);
  terminal_restore_set_reset(bytes);
}

bool Presenter::too_small() const { return lines_ < kScreenRows || cols_ < kScreenCols; }

// While the terminal is too small the message is all there is to draw.
bool Presenter::pending(const ScreenModel& model) const {
  if (bell_pending_) return true;
  if (too_small()) return !message_shown_;
  return !valid_ || model.changes != drawn_changes_;
}

int64_t Presenter::update(const ScreenModel& model, int64_t now_us) {
  if (!pending(model)) return -1;
  if (framed_ && now_us - last_frame_us_ < kFrameUs) return last_frame_us_ + kFrameUs;
  draw(model);
  last_frame_us_ = now_us;
  framed_ = true;
  return -1;
}

void Presenter::draw_now(const ScreenModel& model) {
  if (pending(model)) draw(model);
}

void Presenter::resized() {
  winsize ws{};
  if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    resizeterm(ws.ws_row, ws.ws_col);
    lines_ = ws.ws_row;
    cols_ = ws.ws_col;
    set_reset_bytes();
  }
  valid_ = false;
  message_shown_ = false;
}

void Presenter::continued() {
  reset_prog_mode();
  resized();
}

// Rung with the next frame: a remote that sends a bell on every line costs
// one bell per frame, not a write and a flush of its own each time.
void Presenter::bell() { bell_pending_ = true; }

// After the frame's refresh: one bell, however many rang since the last.
void Presenter::ring_pending_bell() {
  if (!bell_pending_) return;
  bell_pending_ = false;
  beep();
}

void Presenter::draw(const ScreenModel& model) {
  if (too_small()) {
    draw_too_small();
  } else {
    if (!valid_) {
      werase(stdscr);
      clearok(curscr, TRUE);
      for (ScreenRow& r : drawn_) r.fill(kNeverDrawn);
    }
    draw_rows(model);
    place_cursor(model);
    wrefresh(stdscr);
    valid_ = true;
    ++frames_;
  }
  ring_pending_bell();
  drawn_changes_ = model.changes;
}

// The review hides the cursor unless a search is being typed on its row 25.
void Presenter::place_cursor(const ScreenModel& model) {
  const ReviewView& review = model.review;
  if (review.on) {
    curs_set(review.cursor_col > 0 ? 1 : 0);
    wmove(stdscr, kScreenRows - 1, std::max(review.cursor_col, 1) - 1);
    return;
  }
  const ScreenPage& page = shown_page(model);
  curs_set(model.cursor_visible ? 1 : 0);
  wmove(stdscr, page.row - 1, page.col - 1);
}

// Each run of changed cells in a row goes out in one call, which does not
// move the cursor, so the last cell of the screen is drawn like any other.
// While the review is shown its rows take the place of the page's.
void Presenter::draw_rows(const ScreenModel& model) {
  cchar_t run[kScreenCols];
  ScreenRow reviewed;
  for (int r = 0; r < kScreenRows; ++r) {
    if (model.review.on) reviewed = review_row(model, r + 1);
    const ScreenRow& row = model.review.on ? reviewed : screen_row(model, model.show_page, r + 1);
    ScreenRow& was = drawn_[r];
    int c = 0;
    while (c < kScreenCols) {
      if (row[c] == was[c]) {
        ++c;
        continue;
      }
      int start = c;
      for (; c < kScreenCols && row[c] != was[c]; ++c) {
        wchar_t glyph[2] = {static_cast<wchar_t>(kCp437[row[c].ch]), 0};
        short pair = 0;
        int attrs = attributes_of(row[c], &pair);
        setcchar(&run[c - start], glyph, static_cast<attr_t>(attrs), pair, nullptr);
        was[c] = row[c];
      }
      mvwadd_wchnstr(stdscr, r, start, run, c - start);
    }
  }
}

void Presenter::draw_too_small() {
  const std::string lines[] = {
      "QUORVIN needs a terminal of at least 80 x 25.",
      "This one is " + std::to_string(cols_) + " x " + std::to_string(lines_) +
          ": please enlarge it.",
  };
  werase(stdscr);
  int top = (lines_ - 2) / 2;
  for (int i = 0; i < 2; ++i) {
    int len = std::min<int>(static_cast<int>(lines[i].size()), cols_);
    mvwaddnstr(stdscr, top + i, (cols_ - len) / 2, lines[i].c_str(), len);
  }
  curs_set(0);
  wrefresh(stdscr);
  valid_ = false;
  message_shown_ = true;
}

}  // namespace qv
