#pragma once

// Making a TCP call without ever blocking: names are looked up on a worker
// thread that wakes the event loop through a descriptor, and connect() runs
// non-blocking through each address in turn.

#include <poll.h>
#include <sys/socket.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devices/host/unique_fd.h"

namespace qv::modem {

struct SocketAddress {
  sockaddr_storage address{};
  socklen_t length = 0;
};

// Looks a host up; may block (it runs on a worker thread). Empty: no such host.
using Resolver = std::function<std::vector<SocketAddress>(const std::string& host, int port)>;

// The system's resolver (getaddrinfo).
std::vector<SocketAddress> system_resolve(const std::string& host, int port);

enum class ConnectState {
  Idle,
  Resolving,
  Connecting,
  Connected,  // take the socket with connector_take
  Refused,    // every address refused the connection
  Failed,     // no such host, or none of its addresses could be reached
};

struct ResolveJob;

struct Connector {
  ConnectState state = ConnectState::Idle;
  std::shared_ptr<ResolveJob> job;
  std::vector<SocketAddress> addresses;
  size_t next_address = 0;
  bool refused = false;
  UniqueFd socket;
};

// Starts a call to host:port. A numeric address needs no look-up.
void connector_start(Connector& c, const Resolver& resolver, const std::string& host, int port);
// Moves the call on as far as it goes without blocking.
void connector_step(Connector& c);
void connector_add_poll_fds(const Connector& c, std::vector<pollfd>& fds);
// Abandons the call; a look-up under way finishes on its own and is forgotten.
void connector_cancel(Connector& c);
UniqueFd connector_take(Connector& c);

inline bool connector_busy(const Connector& c) {
  return c.state == ConnectState::Resolving || c.state == ConnectState::Connecting;
}

}  // namespace qv::modem
