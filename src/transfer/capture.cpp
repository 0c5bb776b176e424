/*
 * Starts and stops the saving of received text to a file. The same command does both:
 * receive_command opens a receipt, or hands over to end_receipt when capture_active is already
 * set. In between, the terminal loop passes its stripped blocks to capture_write before showing
 * them.
 */
#include "transfer/capture.h"

#include <string>

#include "core/channels.h"
#include "core/places.h"
#include "core/session_state.h"
#include "devices/devices.h"
#include "dialing/line_settings.h"
#include "terminal/prompt.h"
#include "transfer/file_prompt.h"
#include "transfer/xmodem.h"

namespace qv {

namespace {

constexpr std::string_view kReadyMessage = "\x07\r===READY TO RECEIVE===\r";
constexpr std::string_view kReceivedMessage = "\x07\r===FILE RECEIVED===\r";

void tell_remote(SessionState& s, std::string_view message) {
  if (s.line.messages && line_is_open(s.dev)) line_write(s.dev, message);
}

}  // namespace

// The channel writes straight through to the file: nothing captured waits
// in the program for a later flush.
void capture_write(SessionState& s, std::string_view block) {
  // An Xmodem receipt sets capture_active too, so that flag alone does not mean plain text
  // capture.
  if (!s.transfer.capture_active || s.transfer.xmodem_receive || block.empty()) return;
  PlaceScope at(s.dev, place::kCaptureWrite);
  file_write(s.dev, kCaptureChannel, block);
}

Next receive_command(SessionState& s) {
  if (s.transfer.capture_active) return end_receipt(s);
  s.transfer.xmodem_receive = false;
  beep(s.dev);
  screen_put_line(s.dev, "");
  screen_put_line(s.dev, "===RECEIVE A FILE===");
  show_drive_space(s, s.work.logged_drive);
  if (!prompt_file_spec(s, FileCommand::Receive)) return go(Step::LoopTop);
  if (!s.transfer.xmodem_receive) tell_remote(s, kReadyMessage);
  // The fixed words take 33 of the 78 columns show_status keeps, so a spec longer than 45
  // characters cuts into the ALT-R hint.
  s.prompt.status_text = " Receiving " + s.transfer.last_receive_spec + "  (ALT-R to Terminate)";
  show_status(s);
  s.transfer.capture_active = true;
  if (s.transfer.xmodem_receive) return xmodem_receive_file(s);
  return go(Step::ReceiveStep);
}

Next end_receipt(SessionState& s) {
  // Must be cleared before resume_capture, which closes the channel and would reopen the file for
  // appending if this were still set.
  s.transfer.capture_active = false;
  s.transfer.xmodem_receive = false;
  beep(s.dev);
  screen_put_line(s.dev, "");
  screen_put_line(s.dev, "===RECEIPT OF FILE " + s.transfer.capture_file_name + " TERMINATED===");
  set_line_format(s);
  screen_put_line(s.dev, "");
  resume_capture(s);
  restore_status(s);
  tell_remote(s, kReceivedMessage);
  return go(Step::LoopTop);
}

}  // namespace qv
