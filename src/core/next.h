#pragma once

#include <string>

namespace qv {

// Where the program goes on. Every command, transfer step and pass of the
// terminal loop returns one of these to the driver, which runs it; the failed
// step of a recovery is never resumed, so nothing waits on the stack.
enum class Step {
  // The terminal loop: its top, the top after a pass that found nothing to
  // do (the driver idles first), the key step with a typed key, the margin
  // step with a key string, the receive step, a suspended Alt-key entry, and
  // that entry when it found nothing to do (the driver idles first).
  LoopTop,
  Idle,
  KeyStep,
  MarginStep,
  ReceiveStep,
  AltKeyEntry,
  AltKeyIdle,
  // An extended key typed in the terminal or read by a transmission, for
  // the command-key table (its text is the key).
  CommandKey,

  // The terminal loop's top hands a running transfer its turn: the next
  // block of a transmission, after its own previous block (TransmitTurn) or
  // after something else wrote on the screen (TransmitResume); an XMODEM
  // transfer that a failure left is cancelled there.
  TransmitTurn,
  TransmitResume,
  XmodemSendCancel,
  XmodemReceiptCancel,
  // The received text held a ZMODEM sender's opening: a receipt starts by
  // itself (its text is what came from the opening on).
  ZmodemAutoReceive,

  // A hang-up the user has confirmed (Alt-H): a running transmission is
  // ended first, as its own key would end it, then the line hangs up.
  HangUpTransfer,
  HangUpLine,

  // Start-up from its first step and its re-entry points.
  Startup,
  StartupStep3,
  StartupStep4,
  StartupStep5,
  StartupStep8,
  StartupStep9,      // the serial line, then the hand-over (a full disk skipped the keys)
  StartupHandOver,   // the hand-over, the line left closed: its port went since the terminal ran
  DefaultsRebuild,   // rebuild the defaults file, then on to the key wait
  DefaultsInMemory,  // the built-in defaults without their file, then the key wait
  NoSerialPort,      // the line never opened: the program cannot work, and ends

  // Continuations of the recovery inside other steps. The part that owns one
  // catches around the step and carries on there; reaching the driver with
  // one means its owner is not running, and the loop top stands in for it.
  EndOfFlush,
  FreeSpace,
  AfterFreeSpace,
  AfterPrintWidth,
  EditorDisplay,
  RevisePrompt,
  ReceiverWait,
  ReceiverCancel,
  AfterFileList,
  SpecPrompt,
  NextViewRow,
  // Driver-level continuations of the recovery.
  ReceiveCommand,
  EndOfDump,

  ExitProgram,  // the farewell and every device closed, then Exit
  Exit,         // the program ends with `status`
};

struct Next {
  Step step = Step::LoopTop;
  // The key or key string of KeyStep, MarginStep and CommandKey; the bytes
  // of ZmodemAutoReceive.
  std::string text;
  int status = 0;  // the exit status of Exit
};

inline Next go(Step step) { return Next{step, {}, 0}; }

// The command key of this scan code, carried out as if it had been pressed
// (a key a transfer saw while it could not act on it).
inline Next command_key(int scan_code) {
  return Next{Step::CommandKey, std::string{'\0', static_cast<char>(scan_code)}, 0};
}

// Thrown by a part that caught a failure, asked the recovery, and was told to
// continue somewhere that is not its own: the driver goes there.
struct Detour {
  Next next;
};

// A failure raised while a recovery rule's own action ran. The rules do not
// handle it: the program ends with the failure handed to the caller.
struct UnhandledFailure {
  int number;
  int place;
  std::string detail = {};
};

}  // namespace qv
