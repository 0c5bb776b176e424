/*
 * One command both starts and ends a receipt, told apart by the active flag in the shared capture
 * state. The prompt opens or checks the target, and the option in its reply picks text, XMODEM or
 * batch. A text capture then goes on in the terminal loop, while the others enter their protocol
 * at once.
 */
#include "transfer/capture.h"

#include <string>

#include "core/session_state.h"
#include "devices/devices.h"
#include "session/channels.h"
#include "session/line_settings.h"
#include "session/status_line.h"
#include "transfer/batch_transfer.h"
#include "transfer/file_prompt.h"
#include "transfer/xmodem.h"

namespace qv {

namespace {

constexpr std::string_view kReadyMessage = "\x07\r===READY TO RECEIVE===\r";
constexpr std::string_view kReceivedMessage = "\x07\r===FILE RECEIVED===\r";

}  // namespace

Next receive_command(SessionState& s) {
  if (s.capture.active) return end_receipt(s);
  // Cleared before the prompt because only an option after "=" sets them: a mode left over would
  // turn a plain name into a protocol receipt.
  s.capture.xmodem = false;
  s.capture.batch = BatchProtocol::None;
  beep(s.dev);
  screen_put_line(s.dev, "");
  screen_put_line(s.dev, "===RECEIVE A FILE===");
  show_drive_space(s, s.work.logged_drive);
  if (!prompt_file_reply(s, FileCommand::Receive)) return go(Step::LoopTop);
  bool batch = s.capture.batch != BatchProtocol::None;
  // The ready text is for a plain capture only, so it never goes out ahead of a protocol's
  // exchange.
  if (!s.capture.xmodem && !batch) tell_remote(s, kReadyMessage);
  show_status(s, " Receiving " + s.file_prompt.last_receive + "  (ALT-R to Terminate)");
  s.capture.active = true;
  if (s.capture.xmodem) return xmodem_receive_file(s);
  if (batch) return batch_receive_files(s);
  return go(Step::ReceiveStep);
}

Next end_receipt(SessionState& s) {
  s.capture.active = false;
  s.capture.xmodem = false;
  s.capture.batch = BatchProtocol::None;
  beep(s.dev);
  screen_put_line(s.dev, "");
  screen_put_line(s.dev, "===RECEIPT OF FILE " + s.capture.file_name + " TERMINATED===");
  // The line's format is given back before the closing message is sent below.
  restore_line_format(s);
  screen_put_line(s.dev, "");
  resume_capture(s);
  restore_status(s);
  tell_remote(s, kReceivedMessage);
  return go(Step::LoopTop);
}

}  // namespace qv
