/*
 * Carries out what the XMODEM engines queue, as screen, line and file operations, and readies the
 * session and line for a transfer.
 */
#include "transfer/xmodem_actions.h"

#include <utility>

#include "core/channels.h"
#include "core/session_state.h"
#include "devices/devices.h"
#include "session/line_settings.h"
#include "transfer/xmodem.h"
#include "transfer/xmodem_engine.h"

namespace qv {

void carry_out(SessionState& s, std::vector<xmodem::Action>& actions) {
  std::vector<xmodem::Action> list = std::exchange(actions, {});
  for (const xmodem::Action& a : list) {
    switch (a.kind) {
      case xmodem::Action::Show: screen_put(s.dev, a.text); break;
      case xmodem::Action::ShowLine: screen_put_line(s.dev, a.text); break;
      case xmodem::Action::Send: line_write(s.dev, a.text); break;
      case xmodem::Action::Drain: xm_drain(s); break;
      // The receiver queues this ahead of its ACK, so a write that throws leaves the block
      // unacknowledged.
      case xmodem::Action::WriteRecord: record_put(s.dev, kCaptureChannel, a.record, a.text); break;
      case xmodem::Action::CloseFile: file_close(s.dev, kTransmitChannel); break;
      // Bytes that followed an ACK or NAK in the same read.
      case xmodem::Action::Received: xm_keep_for_terminal(s, a.text); break;
    }
  }
}

void begin_xmodem(SessionState& s, std::string_view heading) {
  // A lost call stays flagged once seen, so without this reset it would carry over into the new
  // transfer.
  s.xmodem.call_lost = false;
  s.xmodem.remote_text.clear();
  screen_put_line(s.dev, heading);
  screen_put_line(s.dev, "");
  set_eight_bit_format(s);
}

}  // namespace qv
