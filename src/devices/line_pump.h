#pragma once

namespace qv {

struct Devices;

// For the host's waits, which play the part of the PC's receive interrupt: the
// buffer fills in the background while the program sits in a dialogue, and
// stops being topped up once it is full; the rest waits in the kernel,
// nothing is lost.

// Moves what the open port has received into the receive buffer, as far as it
// fits. Never throws: a failure is kept and raised by the program's next
// line_waiting, line_free or line_read.
void line_fill(Devices& dev);

// The open port's turn after a wait (queued output), then the background fill.
void line_service(Devices& dev);

}  // namespace qv
