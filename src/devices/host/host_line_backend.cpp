#include "devices/host/host_line_backend.h"

#include <algorithm>

#include "devices/devices.h"

namespace qv {

void line_add_poll_fds(const Devices& dev, HostLineBackend& port, std::vector<pollfd>& fds) {
  if (dev.line.backend != &port || !port.is_open()) return;
  size_t first = fds.size();
  port.add_poll_fds(fds);
  if (dev.line.received.count < kReceiveBufferSize && dev.line.pending_failure == 0) return;
  // A descriptor left with nothing to watch goes: poll() would still report
  // its hang-up at once, again and again, while nobody reads the buffer.
  for (size_t i = first; i < fds.size(); ++i) fds[i].events &= ~POLLIN;
  fds.erase(std::remove_if(fds.begin() + static_cast<std::ptrdiff_t>(first), fds.end(),
                           [](const pollfd& p) { return p.events == 0; }),
            fds.end());
}

}  // namespace qv
