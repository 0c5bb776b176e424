#include <optional>
#include <string>
#include <utility>

#include "core/places.h"
#include "core/session_state.h"
#include "devices/devices.h"
#include "session/line_settings.h"
#include "session/recover.h"
#include "transfer/batch_engine.h"
#include "transfer/capture.h"
#include "transfer/xmodem.h"
#include "transfer/xmodem_actions.h"
#include "transfer/xmodem_engine.h"

namespace qv {

namespace {

using xmodem::Receiver;
using xmodem::ReceiverNeeds;

// The bytes read for the frame the engine has still to judge: a frame it
// turns away is looked at for the end of the call. A frame it takes is the
// sender's, whatever its data says ("NO CARRIER" in a modem's manual).
struct Receipt {
  Receiver r;
  std::string unjudged;
};

bool block_taken(const Receiver& r) {
  for (const xmodem::Action& a : r.actions)
    if (a.kind == xmodem::Action::WriteRecord) return true;
  return false;
}

void judged(SessionState& s, Receipt& x) {
  if (x.r.needs == ReceiverNeeds::Read) return;
  std::string bytes = std::exchange(x.unjudged, {});
  if (x.r.needs != ReceiverNeeds::Nothing && !block_taken(x.r) && xm_call_ended(s, bytes))
    xmodem::receiver_call_ended(x.r);
}

void read_more(SessionState& s, Receipt& x) {
  std::string bytes = xm_read(s);
  x.unjudged += bytes;
  xmodem::receiver_read(x.r, bytes);
  judged(s, x);
}

// One wait of the receiver, and the engine's answer to it.
void advance(SessionState& s, Receipt& x) {
  Receiver& r = x.r;
  if (xm_call_ended(s, {})) return xmodem::receiver_call_ended(r);
  switch (r.needs) {
    case ReceiverNeeds::StartWait: {
      std::string got = xm_wait_start(s);
      if (s.xmodem.call_lost) return xmodem::receiver_call_ended(r);
      if (s.xmodem.cancel_asked) return xmodem::receiver_cancel(r);
      x.unjudged = got;
      xmodem::receiver_started(r, got);
      return judged(s, x);
    }
    case ReceiverNeeds::CheckCancelThenRead:
      xm_check_cancel(s);
      if (s.xmodem.cancel_asked) return xmodem::receiver_cancel(r);
      return read_more(s, x);
    case ReceiverNeeds::Read: return read_more(s, x);
    case ReceiverNeeds::Nothing: return;
  }
}

// The receiver owns two continuations of the recovery: its start wait (line
// noise) and its cancel (a full disk). Any other leaves it as a Detour.
void run_step(SessionState& s, Receipt& x) {
  std::optional<Step> own = run_recovering(s, {Step::ReceiverWait, Step::ReceiverCancel}, [&] {
    carry_out(s, x.r.actions);
    advance(s, x);
  });
  if (!own) return;
  x.r.actions.clear();
  x.unjudged.clear();
  if (*own == Step::ReceiverWait) return xmodem::receiver_resume_wait(x.r);
  xmodem::receiver_cancel(x.r);
}

}  // namespace

// A port that went away took the call with it: nothing is cancelled then.
Next cancel_xmodem_receipt(SessionState& s) {
  PlaceScope at(s.dev, place::kXmodemReceive);
  screen_put_line(s.dev, "");
  screen_put_line(s.dev, line_is_open(s.dev) ? "***Cancelled by Receiver" : "***Carrier Lost");
  // The line failed a moment ago: the receipt ends whether or not it takes
  // the cancel.
  std::string_view cancel =
      s.capture.batch != BatchProtocol::None ? batch::kCancelSequence : xmodem::kCancel;
  try {
    if (line_is_open(s.dev)) line_write(s.dev, cancel);
  } catch (const DeviceError&) {
  }
  xm_hand_to_terminal(s);
  return end_receipt(s);
}

Next xmodem_receive_file(SessionState& s) {
  PlaceScope at(s.dev, place::kXmodemReceive);
  begin_xmodem(s, "===RECEIVE FILE WITH XMODEM===");
  s.xmodem.hang_up_asked = false;
  Receipt x;
  xmodem::receiver_begin(x.r);
  while (x.r.needs != ReceiverNeeds::Nothing || !x.r.actions.empty()) run_step(s, x);
  restore_line_format(s);
  xm_hand_to_terminal(s);
  return xm_after_end(s, end_receipt(s));
}

}  // namespace qv
