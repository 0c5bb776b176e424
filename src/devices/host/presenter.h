#pragma once

// Draws the shown page of the screen model, or the review that stands in its
// place, in the host terminal with ncursesw: CP437 glyphs as Unicode, the 16
// foreground and 8 background colours (bright as bold where the terminal has
// only 8), blink, the cursor and its visibility. It draws only what changed since the last frame,
// at most one frame per kFrameUs, so a flood of received text costs model updates rather than
// terminal output.
//
// The caller sets the locale first (setlocale(LC_CTYPE, "") in main) so that
// ncursesw writes UTF-8, and reads the keyboard from in_fd itself: the
// presenter takes no input through curses.
//
// The 80x25 screen sits in the top left corner of a larger terminal; in a
// smaller one the presenter shows a plain message saying so, and redraws the
// screen when the terminal is large enough again.

#include <cstdint>
#include <cstdio>

#include "devices/screen_model.h"

struct screen;  // ncurses' SCREEN

namespace qv {

class Presenter {
 public:
  static constexpr int64_t kFrameUs = 16000;

  // Takes over the terminal (alternate screen, raw mode, no echo, the
  // application keypad inside tmux, no curses key handling) and arms the
  // restore of terminal_restore.h for every exit path. Throws
  // std::runtime_error when the terminal cannot be used (an unknown TERM, no
  // terminal on out_fd).
  Presenter(int in_fd, int out_fd);
  // Gives the terminal back as it was.
  ~Presenter();
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  // The model may have changed: draws at once when the last frame is at
  // least kFrameUs old; otherwise returns the time (absolute, on the caller's
  // clock) at which to call again. -1 when nothing waits to be drawn.
  int64_t update(const ScreenModel& model, int64_t now_us);
  // Draws whatever is pending now; call before blocking for input.
  void draw_now(const ScreenModel& model);
  // After SIGWINCH: takes the new size; the next update or draw_now redraws.
  void resized();
  // After a stop the program could not see (SIGSTOP): the terminal gets its
  // modes back, and the next update or draw_now redraws every cell.
  void continued();
  // Rings the terminal's bell with the next frame; bells between two frames
  // ring once.
  void bell();

  bool pending(const ScreenModel& model) const;
  // Frames drawn so far (for the benchmarks).
  int64_t frames() const { return frames_; }

 private:
  enum class Palette { Sixteen, Eight, Mono };

  void setup_colours();
  void set_reset_bytes();
  void draw(const ScreenModel& model);
  void draw_rows(const ScreenModel& model);
  void place_cursor(const ScreenModel& model);
  void draw_too_small();
  void ring_pending_bell();
  bool too_small() const;
  int attributes_of(const Cell& c, short* pair) const;

  std::FILE* in_ = nullptr;
  std::FILE* out_ = nullptr;
  ::screen* term_ = nullptr;
  int out_fd_;
  int lines_ = 0, cols_ = 0;
  Palette palette_ = Palette::Mono;

  // What the terminal shows now; meaningful only while valid_.
  bool valid_ = false;
  bool message_shown_ = false;  // the too-small message is on the terminal
  uint64_t drawn_changes_ = 0;
  ScreenRow drawn_[kScreenRows]{};
  int64_t last_frame_us_ = 0;
  bool framed_ = false;  // last_frame_us_ holds a time
  int64_t frames_ = 0;
  bool bell_pending_ = false;
};

}  // namespace qv
