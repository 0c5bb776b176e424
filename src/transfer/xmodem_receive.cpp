#include <optional>

#include "core/places.h"
#include "core/session_state.h"
#include "devices/devices.h"
#include "session/line_settings.h"
#include "session/recover.h"
#include "transfer/capture.h"
#include "transfer/xmodem.h"
#include "transfer/xmodem_actions.h"
#include "transfer/xmodem_engine.h"

namespace qv {

namespace {

using xmodem::Receiver;
using xmodem::ReceiverNeeds;

// One wait of the receiver, and the engine's answer to it.
void advance(SessionState& s, Receiver& r) {
  switch (r.needs) {
    case ReceiverNeeds::StartWait: {
      std::string got = xm_wait_start(s);
      if (s.xmodem.cancel_asked) return xmodem::receiver_cancel(r);
      return xmodem::receiver_started(r, got);
    }
    case ReceiverNeeds::CheckCancelThenRead:
      xm_check_cancel(s);
      if (s.xmodem.cancel_asked) return xmodem::receiver_cancel(r);
      return xmodem::receiver_read(r, xm_read(s));
    case ReceiverNeeds::Read: return xmodem::receiver_read(r, xm_read(s));
    case ReceiverNeeds::Nothing: return;
  }
}

// The receiver owns two continuations of the recovery: its start wait (line
// noise) and its cancel (a full disk). Any other leaves it as a Detour.
void run_step(SessionState& s, Receiver& r) {
  std::optional<Step> own = run_recovering(s, {Step::ReceiverWait, Step::ReceiverCancel}, [&] {
    carry_out(s, r.actions);
    advance(s, r);
  });
  if (!own) return;
  r.actions.clear();
  if (*own == Step::ReceiverWait) return xmodem::receiver_resume_wait(r);
  xmodem::receiver_cancel(r);
}

}  // namespace

Next cancel_xmodem_receipt(SessionState& s) {
  PlaceScope at(s.dev, place::kXmodemReceive);
  screen_put_line(s.dev, "");
  screen_put_line(s.dev, "***Cancelled by Receiver");
  // The line failed a moment ago: the receipt ends whether or not it takes
  // the cancel.
  try {
    if (line_is_open(s.dev)) line_write(s.dev, std::string(xmodem::kCancel));
  } catch (const DeviceError&) {
  }
  return end_receipt(s);
}

Next xmodem_receive_file(SessionState& s) {
  PlaceScope at(s.dev, place::kXmodemReceive);
  begin_xmodem(s, "===RECEIVE FILE WITH XMODEM===");
  s.xmodem.hang_up_asked = false;
  Receiver r;
  xmodem::receiver_begin(r);
  while (r.needs != ReceiverNeeds::Nothing || !r.actions.empty()) run_step(s, r);
  restore_line_format(s);
  return xm_after_end(s, end_receipt(s));
}

}  // namespace qv
