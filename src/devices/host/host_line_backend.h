#pragma once

// The host's side of a serial port: what its event loop watches. The program
// sees ports only as LineBackend; descriptors stay down here.

#include <poll.h>

#include <vector>

#include "devices/line_backend.h"

namespace qv {

struct Devices;

// A port whose traffic goes through descriptors (a termios device, the
// emulated modem's sockets): the host's waits block on them.
class HostLineBackend : public LineBackend {
 public:
  // The descriptors to watch now and for what: input, and output while
  // something waits to go.
  virtual void add_poll_fds(std::vector<pollfd>& fds) = 0;
};

// The descriptors of the port the program has open, watched for input only
// while the receive buffer has room: the rest waits in the kernel, nothing
// is lost. Nothing when port is not the open one.
void line_add_poll_fds(const Devices& dev, HostLineBackend& port, std::vector<pollfd>& fds);

}  // namespace qv
