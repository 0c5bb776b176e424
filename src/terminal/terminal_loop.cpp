#include "terminal/terminal_loop.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "core/places.h"
#include "core/session_state.h"
#include "devices/control_chars.h"
#include "devices/devices.h"
#include "devices/zmodem_start.h"
#include "session/channels.h"
#include "session/line_settings.h"
#include "session/reply.h"
#include "session/status_line.h"
#include "terminal/ansi_mode.h"
#include "terminal/ibm3101.h"
#include "terminal/review.h"
#include "terminal/screen_codes.h"
#include "terminal/split_screen.h"

namespace qv {

namespace {

// The final characters of an escape sequence, by their position 1-7.
constexpr std::string_view kFinals = "fmJ\x0e]|[";
constexpr int kKeepCollecting = 7;

// Asked also when the port has closed itself: what it received before it
// went away is still shown, and the failure it left is raised (and told)
// here rather than waking every idle for ever.
int chars_waiting(SessionState& s) {
  PlaceScope at(s.dev, place::kLoopReceive);
  return line_waiting(s.dev);
}

// In split-screen mode the alert goes where received text goes on: the
// typing line has no room for it, and a character past its end would scroll
// the received text.
void tell_line_down(SessionState& s) {
  if (!s.split.on) {
    show_alert(s, "LINE NOT OPEN");
    return;
  }
  screen_locate(s.dev, s.prompt.saved_row, s.prompt.saved_col);
  show_alert(s, "LINE NOT OPEN");
  s.prompt.saved_row = cursor_row(s.dev);
  s.prompt.saved_col = cursor_col(s.dev);
  screen_locate(s.dev, 25, s.split.line.empty() ? 1 : s.split.column);
}

bool buffer_runs_short(SessionState& s) {
  PlaceScope at(s.dev, place::kFlowControl);
  return line_is_open(s.dev) && line_free(s.dev) < kXoffThreshold;
}

// A line that failed to open stays closed: typed text goes nowhere, and the
// user is told so once.
void send_typed(SessionState& s, const std::string& text) {
  if (!line_is_open(s.dev)) {
    if (line_down_untold(s)) tell_line_down(s);
    return;
  }
  line_seen_open(s);
  PlaceScope at(s.dev, place::kLoopSend);
  line_write(s.dev, ansi_typed(s, text));
}

// Whether the receive step has work: characters waiting, or an XON owed. A
// remote stopped by XOFF sends nothing more, so an XON still owed once the
// buffer is empty (a key took the pass that emptied it, say) cannot wait
// for received text to be sent.
bool receive_due(SessionState& s) { return chars_waiting(s) > 0 || s.line_status.xoff_sent; }

// After the echo: split-screen typing, the send, then received characters.
Next after_echo(SessionState& s, const std::string& text) {
  if (s.split.on) {
    std::optional<std::string> line = split_key(s, text);
    if (line) send_typed(s, *line);
  } else {
    send_typed(s, text);
  }
  return receive_due(s) ? go(Step::ReceiveStep) : go(Step::LoopTop);
}

// The count of typed characters saturates instead of overflowing, however
// long the user types without a carriage return.
int count_typed(int column, int64_t more) {
  constexpr int64_t kLimit = 1 << 30;
  return static_cast<int>(std::clamp<int64_t>(column + more, -kLimit, kLimit));
}

void margin_alarm(SessionState& s, const std::string& text) {
  if (s.work.margin_width <= 0) return;
  if (text.find(kReturn) != std::string::npos) {
    s.term.typed_column = 0;
    return;
  }
  s.term.typed_column = count_typed(s.term.typed_column, static_cast<int64_t>(text.size()));
  if (s.work.margin_width <= s.term.typed_column && s.term.typed_column < s.work.margin_width + 10)
    beep(s.dev);
}

void collect(SessionState& s, char c) {
  ScreenCodeState& codes = s.screen_codes;
  if (codes.sequence.size() >= kMaxSequence) {
    codes.overlong = true;
    codes.sequence.resize(1);
  }
  if (!codes.overlong) codes.sequence += c;
  size_t final = kFinals.find(c);
  if (final == std::string_view::npos) return;
  int position = static_cast<int>(final) + 1;
  if (!codes.overlong) screen_code(s, position);
  if (position != kKeepCollecting) {
    codes.collecting = false;
    codes.overlong = false;
    codes.sequence.clear();
  }
}

// A block after stripping and capture, shown by the normal display.
void display_block(SessionState& s, std::string& block) {
  block.erase(std::remove(block.begin(), block.end(), kLineFeed), block.end());
  show_received(s, block);
  if (s.split.on) split_after_received(s);
  print_text(s, block);
}

// Received text is shown where the last received text ended, not on the
// typing line: in IBM 3101 mode too, whose characters go at the cursor.
void show_block(SessionState& s, std::string& block) {
  if (s.split.on) {
    screen_locate(s.dev, s.prompt.saved_row, s.prompt.saved_col);
    screen_cursor(s.dev, false);
  }
  if (s.ibm3101.on) {
    ibm3101_receive(s, block);
    return;
  }
  if (s.ansi.on) {
    ansi_receive(s, block);
    if (s.split.on) split_after_received(s);
    return;
  }
  display_block(s, block);
}

// Where a ZMODEM sender's opening begins in a block as it came (before
// stripping, which could spoil it), when downloads start by themselves. The
// Alt-= dialogue holds the terminal meanwhile: the sender asks again.
size_t zmodem_opening(SessionState& s, const std::string& block) {
  if (!s.options.auto_download || s.term.alt_entry_pending) return std::string::npos;
  return find_zmodem_start(s.term.zmodem_start, block);
}

// Received text after stripping: to the capture, then to the screen.
void take_text(SessionState& s, std::string text) {
  apply_strip_pairs(s.line, text);
  try {
    capture_write(s, text);
  } catch (const DeviceError&) {
    // The file could not take the block (a full disk), but the screen can:
    // what the remote sent is shown before the capture is ended.
    show_block(s, text);
    throw;
  }
  show_block(s, text);
}

// What a remote left unfinished ends where it can no longer be the
// remote's: the escape sequence being collected, IBM 3101's and ANSI mode's.
void end_sequences(SessionState& s) {
  ScreenCodeState& codes = s.screen_codes;
  codes.collecting = false;
  codes.overlong = false;
  codes.sequence.clear();
  codes.line_openings = s.line_status.openings;
  s.ibm3101.escape = 0;
  ansi_end_sequence(s);
}

// The modem speaks: its result ends the remote's sequence before it is
// shown. A result that began in an earlier block was swallowed by the
// sequence that far (nothing of a result ends a sequence or begins one), and
// that part is shown now.
void modem_spoke(SessionState& s, const ModemResult& result) {
  bool swallowed = result.begin < 0 && (s.screen_codes.collecting || ansi_in_sequence(s));
  end_sequences(s);
  if (!swallowed) return;
  std::string head = result.text.substr(0, static_cast<size_t>(-result.begin));
  apply_strip_pairs(s.line, head);
  show_block(s, head);
}

// A block of received text taken in, the modem's words among it. The text
// before a ZMODEM sender's opening goes the usual way; the opening and what
// follows it are given back for the receipt it starts.
std::optional<std::string> take_block(SessionState& s) {
  std::string block;
  {
    PlaceScope at(s.dev, place::kLoopReceive);
    block = line_read(s.dev, line_waiting(s.dev));
  }
  std::optional<std::string> opening;
  if (size_t at = zmodem_opening(s, block); at != std::string::npos) {
    opening = block.substr(at);
    block.erase(at);
  }
  if (s.screen_codes.line_openings != s.line_status.openings) end_sequences(s);
  size_t shown = 0;
  for (const ModemResult& result : watch_received(s, block)) {
    if (result.begin > static_cast<int64_t>(shown)) {
      auto begin = static_cast<size_t>(result.begin);
      take_text(s, block.substr(shown, begin - shown));
      shown = begin;
    }
    modem_spoke(s, result);
  }
  take_text(s, shown == 0 ? std::move(block) : block.substr(shown));
  return opening;
}

// The key held for the loop (one that stopped a remote's tune, or gave up
// the line a remote asked for) comes before the keyboard's.
std::string next_key(SessionState& s) {
  if (!s.term.held_key.empty()) return std::exchange(s.term.held_key, {});
  PlaceScope at(s.dev, place::kLoopKeys);
  return poll_key(s.dev);
}

bool runs_own_loop(TransmitMode mode) {
  return mode == TransmitMode::Xmodem || mode == TransmitMode::Ymodem ||
         mode == TransmitMode::Zmodem;
}

// After a block: keys between blocks, more blocks, XON once the buffer is empty.
Next after_block(SessionState& s) {
  if (!s.term.alt_entry_pending) {
    std::string key = next_key(s);
    if (!key.empty()) return Next{Step::KeyStep, key, 0};
  }
  if (chars_waiting(s) > 0) return go(Step::ReceiveStep);
  send_xon_if_owed(s);
  if (s.term.alt_entry_pending) {
    // In split-screen mode the block has stored its end already; the
    // cursor now stands on the typing line.
    if (!s.split.on) {
      s.prompt.saved_row = cursor_row(s.dev);
      s.prompt.saved_col = cursor_col(s.dev);
    }
    return go(Step::AltKeyEntry);
  }
  return go(Step::LoopTop);
}

}  // namespace

// A transmission takes its turn here, after whatever wrote on the screen
// since its last block. An XMODEM, YMODEM or ZMODEM transfer runs inside its
// own step: seen here, a failure has left it.
Next terminal_loop(SessionState& s) {
  if (s.transmit.active)
    return go(runs_own_loop(s.transmit.mode) ? Step::XmodemSendCancel : Step::TransmitResume);
  if ((s.capture.xmodem || s.capture.batch != BatchProtocol::None) && s.capture.active)
    return go(Step::XmodemReceiptCancel);
  if (s.split.on) {
    if (s.split.line.empty()) s.split.column = 1;
    split_back_to_typing(s);
  }
  if (ansi_tune_due(s)) ansi_settle(s);
  std::string key = next_key(s);
  if (!key.empty()) return key_step(s, key);
  return receive_due(s) ? go(Step::ReceiveStep) : go(Step::Idle);
}

Next key_step(SessionState& s, const std::string& key) {
  if (screen_review_shown(s.dev)) return review_key(s, key);
  if (is_extended(key)) return Next{Step::CommandKey, key, 0};
  if (key.size() == 1 && key[0] == kBackspace) {
    s.term.typed_column = count_typed(s.term.typed_column, -1);
    if (s.line.echo) {
      erase_char(s);
      print_text(s, key);
    }
    return after_echo(s, key);
  }
  return margin_step(s, key);
}

Next margin_step(SessionState& s, const std::string& text) {
  margin_alarm(s, text);
  if (s.line.echo) {
    // In split-screen mode the typing line shows the text already; written
    // there as well, a return or a character past its end would take a new
    // row and scroll the received text.
    if (!s.split.on) {
      PlaceScope at(s.dev, place::kLoopScreen);
      screen_put(s.dev, text);
    }
    print_text(s, text);
  }
  return after_echo(s, text);
}

Next receive_step(SessionState& s) {
  if (buffer_runs_short(s)) send_xoff(s);
  if (chars_waiting(s) > 0) {
    if (std::optional<std::string> opening = take_block(s))
      return Next{Step::ZmodemAutoReceive, std::move(*opening), 0};
  }
  return after_block(s);
}

void show_received(SessionState& s, const std::string& block) {
  PlaceScope at(s.dev, place::kLoopScreen);
  size_t run = 0;  // start of the characters not yet drawn
  auto draw_run = [&](size_t end) {
    if (end > run) screen_put(s.dev, std::string_view(block).substr(run, end - run));
    run = end + 1;
  };
  for (size_t i = 0; i < block.size(); ++i) {
    char c = block[i];
    if (c == kDelete) {
      draw_run(i);
    } else if (c == kBackspace) {
      draw_run(i);
      erase_char(s);
    } else if (c == kEscape || s.screen_codes.collecting) {
      draw_run(i);
      s.screen_codes.collecting = true;
      collect(s, c);
    }
  }
  draw_run(block.size());
}

}  // namespace qv
