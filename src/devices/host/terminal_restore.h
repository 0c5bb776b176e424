#pragma once

// Gives the terminal back to the shell on every way out of the program: a
// normal return, exit(), SIGQUIT (restore, then end with the signal's default
// action, so the parent sees how it ended) and the fatal signals SIGSEGV,
// SIGBUS, SIGFPE, SIGILL and SIGABRT (the same, with the core dump the
// default action gives). The signal path is async-signal-safe: it only writes
// bytes prepared beforehand and calls tcsetattr with the modes saved at
// arming.
//
// SIGHUP, SIGTERM and SIGINT ask the program to end rather than kill it:
// while armed the handler only notes the signal and wakes the event loop,
// and the program leaves through its normal exit, closing its files and
// giving the terminal back on the way. Disarmed, they end the process as
// their default action does.
//
// A signal handler can reach nothing but static storage, so the saved modes
// live in this one file; nothing else in the program keeps global state.

#include <string_view>

namespace qv {

// Saves the terminal modes of fd and installs the handlers. Call before the
// terminal is changed. Arming again replaces what was saved.
void terminal_restore_arm(int fd);

// The bytes that put the screen back (normal attributes, cursor shown, out
// of the alternate screen), sent before the modes are restored. At most 255
// bytes; longer texts are cut.
void terminal_restore_set_reset(std::string_view bytes);

// Restores now and disarms: later exits and signals leave the terminal alone.
void terminal_restore_now();

// Disarms without restoring, for a caller that has restored the terminal
// itself (the presenter's endwin).
void terminal_restore_disarm();

// The SIGHUP, SIGTERM or SIGINT that asked the program to end (the first to
// come), or 0.
int terminal_end_signal();

// Becomes readable when one of them comes, for the event loop's poll; the
// reader drains it. -1 before the first arming.
int terminal_end_fd();

}  // namespace qv
