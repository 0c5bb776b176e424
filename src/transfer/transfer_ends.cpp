/*
 * Winds up a receipt or a transmission: the transfer's flags are cleared first, then the user is
 * told, the line format set, and the capture or printout and the status line given back. The
 * remote is told last, and only with messages on, so its text goes out after the format is set.
 */
#include "transfer/transfer_ends.h"

#include "core/channels.h"
#include "core/session_state.h"
#include "devices/devices.h"
#include "dialing/line_settings.h"
#include "terminal/prompt.h"

namespace qv {

Next end_receipt(SessionState& s) {
  s.transfer.capture_active = false;
  // While this is set, open_file deletes and recreates the file named for a receipt instead of
  // appending to it.
  s.transfer.xmodem_receive = false;
  beep(s.dev);
  screen_put_line(s.dev, "");
  screen_put_line(s.dev, "===RECEIPT OF FILE " + s.transfer.capture_file_name + " TERMINATED===");
  set_line_format(s);
  screen_put_line(s.dev, "");
  resume_capture(s);
  restore_status(s);
  if (s.line.messages) line_write(s.dev, "\a\r===FILE RECEIVED===\r");
  return go(Step::LoopTop);
}

namespace {

void transmission_over(SessionState& s) {
  s.transfer.transmit_active = false;
  // The prompt's notices test this mode for a receipt too, so a leftover Xmodem would turn off its
  // stripping.
  s.transfer.transmit_mode = TransmitMode::Plain;
}

}  // namespace

Next end_of_transmission(SessionState& s) {
  transmission_over(s);
  beep(s.dev);
  screen_put_line(s.dev, "");
  set_line_format(s);
  screen_put_line(s.dev, "===END OF FILE  " + s.transfer.transmit_file_name + "===");
  resume_printout(s);
  restore_status(s);
  if (s.line.messages) line_write(s.dev, "65529 '===END OF FILE===\a\r");
  return go(Step::LoopTop);
}

Next terminate_transmission(SessionState& s) {
  transmission_over(s);
  set_line_format(s);
  beep(s.dev);
  screen_put_line(s.dev, "");
  screen_put_line(s.dev,
                  "===TRANSMISSION OF FILE " + s.transfer.transmit_file_name + " TERMINATED===");
  resume_printout(s);
  restore_status(s);
  if (s.line.messages) line_write(s.dev, "\r===TRANSMISSION OF FILE  TERMINATED===    \a\r");
  return go(Step::LoopTop);
}

}  // namespace qv
