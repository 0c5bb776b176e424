/*
 * Carries the engine's results out on the real devices and switches ANSI mode on and off. A
 * received block goes in one direction: the screen's cursor is handed to the engine, the engine
 * turns the bytes into actions, and these are drawn, answered and printed in turn. A tune held
 * past its time takes the same path without new bytes. The engine's state lives in the session
 * between blocks, so a sequence or a printer run may begin in one block and end in a later one.
 */
#include "terminal/ansi_mode.h"

#include <string>

#include "core/places.h"
#include "core/session_state.h"
#include "devices/control_chars.h"
#include "devices/devices.h"
#include "devices/utf8.h"
#include "session/channels.h"
#include "session/status_line.h"
#include "terminal/ansi_engine.h"
#include "terminal/split_screen.h"

namespace qv {

namespace {

using Op = AnsiAction::Op;

constexpr int kAnsiWindowRows = 24;
constexpr int kPcWindowRows = 25;

// Masking with 15 keeps the plain colour and drops the blink bit: a foreground of 23 becomes 7.
AnsiContext context(const SessionState& s) {
  AnsiContext ctx;
  ctx.normal_fg = static_cast<uint8_t>(s.work.foreground & 15);
  ctx.normal_bg = static_cast<uint8_t>(s.work.background & 15);
  ctx.now_us = s.dev.clock->now_us();
  // Printout the controller switched on prints the controller's text only.
  ctx.printout = s.printout.on && !s.ansi.screen.controller_opened_printout;
  return ctx;
}

// Blink travels as 16 added to the foreground, so a blinking 7 is set as 23.
void colours(SessionState& s, const AnsiAction& a) {
  screen_colour(s.dev, a.fg | (a.blink ? 16 : 0), a.bg);
}

// Answers go out as typed text does; with no line open they have nowhere to go.
void answer(SessionState& s, const std::string& reply) {
  if (reply.empty()) return;
  PlaceScope at(s.dev, place::kLoopSend);
  if (line_is_open(s.dev)) line_write(s.dev, reply);
}

// The printer controller prints whether printout is on or not: it switches
// printout on for its text when it was off, and off again at its end.
void controller_text(SessionState& s, const AnsiOutput& out, bool began, bool ended) {
  if (began && !s.printout.on) {
    set_printout(s, true);
    if (!s.printout.init_owed) open_printer(s);
    s.ansi.screen.controller_opened_printout = true;
  }
  std::string text = out.printer;
  std::erase(text, kLineFeed);  // the printer ends each line itself
  print_text(s, text);
  // The engine has already read the whole block, so its flag tells the state at the block's end.
  // If the controller ended and began again within one block, printout stays on for the text still
  // to come.
  if (ended && s.ansi.screen.controller_opened_printout && !s.ansi.screen.printer_controller) {
    s.ansi.screen.controller_opened_printout = false;
    print_what_is_left(s);
    printout_off(s);
  }
}

// The actions run in the order the engine made them, each setting its own colours first. The
// printer actions only raise flags here, since the controller's text is gathered apart in one
// string.
void carry_out(SessionState& s, const AnsiOutput& out) {
  Devices& dev = s.dev;
  bool began = false, ended = false;
  for (const AnsiAction& a : out.actions) {
    switch (a.op) {
      case Op::Text:
        colours(s, a);
        screen_write_cells(dev, a.row, a.col,
                           std::string_view(out.text).substr(a.offset, a.length));
        break;
      case Op::Erase:
        colours(s, a);
        screen_blank(dev, a.row, a.col, a.last);
        break;
      case Op::Scroll:
        colours(s, a);
        screen_scroll(dev, a.row, a.last, a.count);
        break;
      case Op::Shift:
        colours(s, a);
        screen_shift_cells(dev, a.row, a.col, a.count);
        break;
      case Op::Bell: beep(dev); break;
      case Op::Music:
        play_what_it_can(dev, std::string_view(out.text).substr(a.offset, a.length));
        break;
      case Op::PrinterOn: began = true; break;
      case Op::PrinterOff: ended = true; break;
    }
  }
  // Drawing leaves its own colours and cursor position behind. Both are set again here, because
  // the next block starts from the cursor the screen reports.
  set_normal_colours(s);
  const AnsiScreen& sc = s.ansi.screen;
  screen_locate(dev, sc.row, sc.col);
  if (!s.split.on) screen_cursor(dev, !sc.cursor_hidden);
  answer(s, out.reply);
  if (!out.printed.empty()) print_text(s, out.printed);
  if (began || ended || !out.printer.empty()) controller_text(s, out, began, ended);
}

}  // namespace

void ansi_enter(SessionState& s) {
  s.ibm3101.on = false;
  s.ansi.on = true;
  ansi_reset(s.ansi);
  line_window_rows(s.dev, kAnsiWindowRows);
}

// The early return leaves the cursor and the window's rows alone when the mode was not on.
void ansi_leave(SessionState& s) {
  if (!s.ansi.on) return;
  s.ansi.on = false;
  screen_cursor(s.dev, true);
  line_window_rows(s.dev, kPcWindowRows);
}

Next ansi_toggle(SessionState& s) {
  if (s.ansi.on) {
    ansi_leave(s);
    screen_put_line(s.dev, "===ANSI Operation Off===");
    beep(s.dev);
  } else {
    ansi_enter(s);
    beep(s.dev);
    screen_put_line(s.dev, "===ANSI Operation On===");
    // In split-screen mode the pair is where received text goes on, as after
    // any other command's words.
    if (s.split.on) {
      s.prompt.saved_row = cursor_row(s.dev);
      s.prompt.saved_col = cursor_col(s.dev);
    }
  }
  return go(Step::LoopTop);
}

void ansi_receive(SessionState& s, std::string_view block) {
  PlaceScope at(s.dev, place::kLoopScreen);
  ansi_take_cursor(s.ansi.screen, cursor_row(s.dev), cursor_col(s.dev));
  AnsiOutput out;
  ansi_feed(s.ansi, block, context(s), out);
  carry_out(s, out);
}

bool ansi_tune_due(const SessionState& s) {
  return s.ansi.on && ansi_tune_overdue(s.ansi, s.dev.clock->now_us());
}

bool ansi_in_sequence(const SessionState& s) {
  return s.ansi.on && s.ansi.parser.state != AnsiParse::Ground;
}

// Only the parser's sequence is dropped; pen, tab stops and modes stay, unlike with a full reset.
void ansi_end_sequence(SessionState& s) {
  AnsiParser& p = s.ansi.parser;
  p.state = AnsiParse::Ground;
  p.seq = AnsiSequence{};
  p.in_param = false;
}

// What was held is received text: it goes where received text goes.
void ansi_settle(SessionState& s) {
  PlaceScope at(s.dev, place::kLoopScreen);
  // The cursor must be moved to the saved place first, because the next line reads it back from
  // the screen.
  if (s.split.on) screen_locate(s.dev, s.prompt.saved_row, s.prompt.saved_col);
  ansi_take_cursor(s.ansi.screen, cursor_row(s.dev), cursor_col(s.dev));
  AnsiOutput out;
  ansi_settle_tune(s.ansi, context(s), out);
  carry_out(s, out);
  if (s.split.on) split_after_received(s);
}

// The result is a point in time on the device clock, not a length of waiting.
int64_t ansi_wake_us(const SessionState& s) {
  return s.ansi.on && s.ansi.screen.tune_pending ? s.ansi.screen.tune_deadline_us : -1;
}

std::string ansi_typed(const SessionState& s, const std::string& text) {
  return s.ansi.on && s.ansi.utf8 ? cp437_text_to_utf8(text) : text;
}

}  // namespace qv
