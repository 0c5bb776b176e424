#include "core/channels.h"
#include "core/places.h"
#include "core/session_state.h"
#include "devices/devices.h"
#include "session/line_settings.h"
#include "transfer/batch_engine.h"
#include "transfer/transmit.h"
#include "transfer/xmodem.h"
#include "transfer/xmodem_actions.h"
#include "transfer/xmodem_engine.h"

namespace qv {

namespace {

using xmodem::Sender;
using xmodem::SenderNeeds;

// The engine's requests carried out, records read as it asks for them.
void serve(SessionState& s, Sender& x) {
  for (;;) {
    carry_out(s, x.actions);
    if (x.needs != SenderNeeds::Record) break;
    xmodem::sender_record(x, record_get(s.dev, kTransmitChannel, xmodem::record_wanted(x)));
  }
  if (!x.new_wait) return;
  x.new_wait = false;
  s.xmodem.cancel_asked = false;
  s.xmodem.intervals = 0;
  xm_timer_start(s);
}

// Nothing waits: idle until a byte or a key comes or the interval may be
// over. The interval is told by the time of day in whole seconds, so the
// wait sleeps through most of it and looks tick by tick near its end.
void idle(SessionState& s) {
  Devices& dev = s.dev;
  int64_t now = dev.clock->now_us();
  int64_t check = s.xmodem.start_us + 9 * int64_t{1000000};
  dev.clock->wait_for_input(now < check ? check : now + ticks_to_us(1));
}

// A turn of the waits of steps 5 and 7 with nothing on the line: the cancel
// keys, then the interval. True when an interval has just been counted.
bool quiet_turn(SessionState& s, Sender& x) {
  xm_check_cancel(s);
  if (s.xmodem.cancel_asked) {
    xmodem::sender_cancel(x);
    return false;
  }
  if (!xm_timer_elapsed(s)) {
    idle(s);
    return false;
  }
  xm_retry(s);
  return true;
}

// Step 5: one byte at a time until the receiver's NAK. The bytes are read
// all at once and taken one at a time: those after the NAK go back for the
// reply's read, and those dropped before it are looked at for the end of
// the call. After the last interval the next quiet turn cancels.
void hold_for_start(SessionState& s, Sender& x) {
  while (x.needs == SenderNeeds::StartChar) {
    if (xm_call_ended(s, {})) {
      xmodem::sender_call_ended(x);
    } else if (int waiting = line_waiting(s.dev); waiting > 0) {
      std::string bytes = line_read(s.dev, waiting);
      size_t taken = 0;
      while (taken < bytes.size() && x.needs == SenderNeeds::StartChar)
        xmodem::sender_start_char(x, bytes[taken++]);
      line_unread(s.dev, std::string_view(bytes).substr(taken));
      if (xm_call_ended(s, std::string_view(bytes).substr(0, taken))) xmodem::sender_call_ended(x);
    } else {
      quiet_turn(s, x);
    }
    serve(s, x);
  }
}

// Step 7: a read of everything waiting is the reply; a silent interval
// re-sends, the last one cancels. A read that is no answer may be the
// modem's word that the call has gone.
void take_reply(SessionState& s, Sender& x, const std::string& bytes) {
  bool ended = call_ended(s, bytes);
  xmodem::sender_reply(x, bytes);
  if (!ended || x.needs == SenderNeeds::Nothing) return;
  s.xmodem.call_lost = true;
  if (!xmodem::answers(bytes)) xm_keep_for_terminal(s, bytes);
  xmodem::sender_call_ended(x);
}

void await_reply(SessionState& s, Sender& x) {
  while (x.needs == SenderNeeds::Reply) {
    int waiting = line_waiting(s.dev);
    if (xm_call_ended(s, {})) {
      xmodem::sender_call_ended(x);
    } else if (waiting > 0) {
      take_reply(s, x, line_read(s.dev, waiting));
    } else if (quiet_turn(s, x)) {
      if (s.xmodem.cancel_asked)
        xmodem::sender_cancel(x);
      else
        xmodem::sender_silence(x);
    }
    serve(s, x);
  }
}

}  // namespace

Next xmodem_transmit_file(SessionState& s) {
  PlaceScope at(s.dev, place::kXmodemSend);
  begin_xmodem(s, "===TRANSMIT FILE WITH XMODEM===");
  s.xmodem.hang_up_asked = false;
  Sender x;
  xmodem::sender_begin(x, file_length(s.dev, kTransmitChannel));
  serve(s, x);
  hold_for_start(s, x);
  await_reply(s, x);
  xm_hand_to_terminal(s);
  return xm_after_end(
      s, x.end == xmodem::End::EndOfFile ? end_of_transmission(s) : terminate_transmission(s));
}

// A failure inside the transmission left it for the terminal loop, whose top
// ends it as the user's cancel would; a port that went away took the call
// with it, and nothing is cancelled then.
Next cancel_xmodem_send(SessionState& s) {
  PlaceScope at(s.dev, place::kXmodemSend);
  bool call_up = line_is_open(s.dev);
  screen_put_line(s.dev, "");
  screen_put_line(s.dev, call_up ? "***Cancelled by Transmitter" : "***Carrier Lost");
  file_close(s.dev, kTransmitChannel);
  bool batch = s.transmit.mode == TransmitMode::Ymodem || s.transmit.mode == TransmitMode::Zmodem;
  if (call_up)
    line_write(s.dev, batch ? std::string_view(batch::kCancelSequence) : xmodem::kCancel);
  xm_hand_to_terminal(s);
  return terminate_transmission(s);
}

}  // namespace qv
