#pragma once

#include <string_view>

namespace qv {

struct SessionState;

// What the file channels carry while the terminal runs (their numbers are in
// core/channels.h): the capture on channel 2, printout on channel 3, and the
// messages to the remote that go with them.

// A received block, after stripping, into the capture file. Each block goes
// to the disk as it comes, so a program that is killed loses none of it.
void capture_write(SessionState& s, std::string_view block);
// Channel 2 given back to a running capture after a command borrowed it.
void resume_capture(SessionState& s);

// The print device and the file being sent share channel 3: while a
// transmission holds it, printout pauses (its text is not printed).
bool printer_holds_channel(const SessionState& s);
// Printout on or off. Going on while a transmission holds channel 3, the
// "Print init." text is owed until the printer opens there.
void set_printout(SessionState& s, bool on);
// The print device opened with its "Print init." text.
void open_printer(SessionState& s);
// Printout off after a printer failure, the device let go when it held
// channel 3.
void printout_off(SessionState& s);
// Channel 3 given back to the transmission, or to printout, after a command
// borrowed it.
void resume_printout(SessionState& s);
// Received or typed text for the printer, printed a line at a time.
void print_text(SessionState& s, std::string_view text);
// Prints the completed lines of the print buffer, and the rest when it has
// grown past 220 characters; returns to its caller after a printer failure.
void flush_printout(SessionState& s);
// At the exit: the text of an unfinished last line, so that the printed copy
// ends where the screen did.
void print_what_is_left(SessionState& s);

// A message to the remote (===READY TO RECEIVE===, say), sent while
// messages are on and the line is open.
void tell_remote(SessionState& s, std::string_view message);

}  // namespace qv
