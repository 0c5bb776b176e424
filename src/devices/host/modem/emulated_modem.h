#pragma once

// The built-in modem: a line backend that answers AT commands like a Hayes
// modem and dials telnet or plain TCP hosts in place of telephone numbers.

#include <memory>
#include <string>

#include "devices/clock.h"
#include "devices/host/host_line_backend.h"
#include "devices/host/modem/connector.h"

namespace qv {

struct ModemOptions {
  // Pass data (and the modem's own answers) at the line speed instead of at
  // once, both ways.
  bool pacing = false;
  // A file of "telephone number = host[:port]" lines; empty for none.
  std::string phone_book;
  // Looks host names up; empty for the system's resolver. Runs on a worker
  // thread. Tests put their own here.
  modem::Resolver resolver;
};

std::unique_ptr<HostLineBackend> make_emulated_modem(Clock& clock, const ModemOptions& options);

}  // namespace qv
