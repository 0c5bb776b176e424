#include "program/driver.h"

#include "core/session_state.h"
#include "devices/devices.h"
#include "dialing/dialer.h"
#include "program/command_keys.h"
#include "program/startup.h"
#include "session/recover.h"
#include "terminal/alt_keys.h"
#include "terminal/ansi_mode.h"
#include "terminal/review.h"
#include "terminal/terminal_loop.h"
#include "transfer/batch_transfer.h"
#include "transfer/capture.h"
#include "transfer/screen_dump.h"
#include "transfer/transmit.h"

namespace qv {

namespace {

Next dispatch(SessionState& s, const Next& next) {
  switch (next.step) {
    case Step::LoopTop: return terminal_loop(s);
    case Step::Idle: devices_idle(s.dev, ansi_wake_us(s)); return terminal_loop(s);
    case Step::KeyStep: return key_step(s, next.text);
    case Step::MarginStep: return margin_step(s, next.text);
    case Step::ReceiveStep: return receive_step(s);
    case Step::AltKeyEntry: return alt_key_entry(s);
    case Step::AltKeyIdle: devices_idle(s.dev); return alt_key_entry(s);
    case Step::CommandKey: return dispatch_command(s, scan_code_of(next.text));
    case Step::TransmitTurn: return continue_transmission(s, false);
    case Step::TransmitResume: return continue_transmission(s, true);
    case Step::XmodemSendCancel: return cancel_xmodem_send(s);
    case Step::XmodemReceiptCancel: return cancel_xmodem_receipt(s);
    case Step::ZmodemAutoReceive: return zmodem_auto_receive(s, next.text);
    case Step::HangUpTransfer: return end_transmission_for_hang_up(s);
    case Step::HangUpLine: return hang_up_line(s);
    case Step::Startup: return start_program(s);
    case Step::StartupStep3: return startup_step3(s);
    case Step::StartupStep4: return startup_step4(s);
    case Step::StartupStep5: return startup_step5(s);
    case Step::StartupStep8: return startup_step8(s);
    case Step::StartupStep9: return startup_step9(s);
    case Step::StartupHandOver: return startup_hand_over(s);
    case Step::DefaultsRebuild: return startup_rebuild_defaults(s);
    case Step::DefaultsInMemory: return startup_defaults_in_memory(s);
    case Step::NoSerialPort: return report_no_serial_port(s);
    case Step::ReceiveCommand: return receive_command(s);
    case Step::EndOfDump: return end_of_dump(s);
    case Step::ExitProgram: return exit_program(s);
    case Step::Exit: return next;
    // A continuation inside a step that is not running (a failure that
    // names the end of flush_printout outside it, say): the loop goes on.
    case Step::EndOfFlush:
    case Step::FreeSpace:
    case Step::AfterFreeSpace:
    case Step::AfterPrintWidth:
    case Step::EditorDisplay:
    case Step::RevisePrompt:
    case Step::ReceiverWait:
    case Step::ReceiverCancel:
    case Step::AfterFileList:
    case Step::SpecPrompt:
    case Step::NextViewRow: return terminal_loop(s);
  }
  return go(Step::LoopTop);  // not reached: every step is listed, and -Wswitch says when one is not
}

Next unhandled(SessionState& s, const UnhandledFailure& f) {
  s.exit_report = exit_report_text(DeviceError{f.number, f.place, f.detail});
  return Next{Step::Exit, {}, 1};
}

// What the exceptions of a step mean here: a DeviceError has not been seen
// by the recovery yet, a Detour has (a part asked it and was told to go on
// somewhere not its own), and an UnhandledFailure came from a rule's own
// action, which ends the program. TerminalGone is run_step's.
Next after_failure(SessionState& s, const DeviceError& e) {
  try {
    return recover(s, e);
  } catch (const UnhandledFailure& f) {
    return unhandled(s, f);
  } catch (const Detour& d) {
    return d.next;
  }
}

// Whatever a turn wrote behind the review (received text, a transmission,
// an alert), row 25 of the review says where it now stands.
Next attempt(SessionState& s, const Next& next) {
  try {
    Next then = dispatch(s, next);
    review_follow(s);
    return then;
  } catch (const DeviceError& e) {
    return after_failure(s, e);
  } catch (const Detour& d) {
    return d.next;
  } catch (const UnhandledFailure& f) {
    return unhandled(s, f);
  }
}

bool leaving(Step step) { return step == Step::ExitProgram || step == Step::Exit; }

}  // namespace

// Once the terminal has gone no key can come: a step that would wait for
// one ends where it reads it, and whatever comes next, the program leaves
// through its exit, which closes the files and the line.
Next run_step(SessionState& s, const Next& next) {
  if (devices_hung_up(s.dev) != 0 && !leaving(next.step)) return go(Step::ExitProgram);
  s.dev.tone.leaving = leaving(next.step);
  try {
    return attempt(s, next);
  } catch (const TerminalGone&) {
    return go(Step::ExitProgram);
  }
}

int run_program(Devices& dev, std::string* report, const ProgramOptions& options) {
  SessionState s(dev);
  s.options = options;
  Next next = go(Step::Startup);
  while (next.step != Step::Exit) next = run_step(s, next);
  if (report) *report = s.exit_report;
  return next.status;
}

}  // namespace qv
