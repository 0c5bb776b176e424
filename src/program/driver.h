#pragma once

#include <string>

#include "core/next.h"
#include "core/session_state.h"

namespace qv {

// Runs the program on the devices from start-up to its end and returns the
// exit status: 0 after the exit command, 1 after a non-recoverable failure,
// whose report goes to *report when given, and the status devices_hung_up
// gives when the terminal went away.
// The terminal starts in the emulation the host chose.
int run_program(Devices& dev, std::string* report = nullptr, const ProgramOptions& options = {});

// One turn of the driver: runs the continuation and returns the next one,
// with the recovery applied to a failure.
Next run_step(SessionState& s, const Next& next);

}  // namespace qv
