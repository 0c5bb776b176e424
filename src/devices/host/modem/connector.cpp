/*
 * Drives one outgoing TCP call as a state machine held in a Connector. connector_start takes a
 * numeric address straight to a non-blocking connect, or hands a name to a detached thread that
 * reports back through a shared ResolveJob. The owner polls the descriptors from
 * connector_add_poll_fds and calls connector_step, which collects the look-up's result and tries
 * the addresses in order until one connects or none is left. connector_take then hands over the
 * socket.
 */
#include "devices/host/modem/connector.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

namespace qv::modem {

// Shared by the modem and the worker thread, so that a modem that gives up
// (or goes away) leaves the worker something valid to finish with.
struct ResolveJob {
  std::mutex mutex;
  bool done = false;
  std::vector<SocketAddress> result;
  UniqueFd wake;  // readable once done
};

namespace {

std::vector<SocketAddress> lookup(const std::string& host, int port, int flags) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = flags | AI_NUMERICSERV;
  addrinfo* list = nullptr;
  std::string service = std::to_string(port);
  std::vector<SocketAddress> out;
  if (getaddrinfo(host.c_str(), service.c_str(), &hints, &list) != 0) return out;
  for (addrinfo* a = list; a; a = a->ai_next) {
    if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
    SocketAddress s;
    std::memcpy(&s.address, a->ai_addr, a->ai_addrlen);
    s.length = a->ai_addrlen;
    out.push_back(s);
  }
  freeaddrinfo(list);
  return out;
}

void finish_resolving(Connector& c) {
  {
    // The lock needs its own scope: job.reset() below may drop the last reference, which would
    // destroy the mutex while it was still held.
    std::lock_guard<std::mutex> lock(c.job->mutex);
    if (!c.job->done) return;
    c.addresses = std::move(c.job->result);
  }
  c.job.reset();
  c.next_address = 0;
  c.state = ConnectState::Connecting;
}

void give_up(Connector& c) {
  c.socket.reset();
  c.state = c.refused ? ConnectState::Refused : ConnectState::Failed;
}

// Starts connect() on the next address; false when none is left.
bool try_next_address(Connector& c) {
  while (c.next_address < c.addresses.size()) {
    // The index moves on before the attempt, so a later failure resumes at the next address: while
    // address 0 is pending next_address is 1, and finish_connecting goes on from there.
    const SocketAddress& a = c.addresses[c.next_address++];
    UniqueFd s(::socket(a.address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!s) continue;
    // Urgent data stays in its place in the stream: a telnet server sends
    // its Data Mark so, and taken out of band the mark would be lost and the
    // IAC before it would swallow the byte after it.
    int one = 1;
    setsockopt(s.fd, SOL_SOCKET, SO_OOBINLINE, &one, sizeof one);
    int r = ::connect(s.fd, reinterpret_cast<const sockaddr*>(&a.address), a.length);
    // An immediate success is treated like a pending one; finish_connecting finds the socket
    // writable and completes both.
    if (r == 0 || errno == EINPROGRESS) {
      c.socket = std::move(s);
      return true;
    }
    if (errno == ECONNREFUSED) c.refused = true;
  }
  return false;
}

void finish_connecting(Connector& c) {
  pollfd p{c.socket.fd, POLLOUT, 0};
  if (::poll(&p, 1, 0) <= 0) return;
  int error = 0;
  socklen_t length = sizeof error;
  // A failed connect makes the socket ready too, so only SO_ERROR tells success from failure.
  if (getsockopt(c.socket.fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
  if (error == 0) {
    int one = 1;
    setsockopt(c.socket.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    c.state = ConnectState::Connected;
    return;
  }
  if (error == ECONNREFUSED) c.refused = true;
  c.socket.reset();
  if (!try_next_address(c)) give_up(c);
}

}  // namespace

std::vector<SocketAddress> system_resolve(const std::string& host, int port) {
  return lookup(host, port, 0);
}

void connector_start(Connector& c, const Resolver& resolver, const std::string& host, int port) {
  connector_cancel(c);
  c.refused = false;
  // AI_NUMERICHOST keeps this call from consulting a name service; a host name gives an empty list
  // and goes on to the worker.
  c.addresses = lookup(host, port, AI_NUMERICHOST);
  if (!c.addresses.empty()) {
    c.next_address = 0;
    c.state = ConnectState::Connecting;
    if (!try_next_address(c)) give_up(c);
    return;
  }
  auto job = std::make_shared<ResolveJob>();
  job->wake = UniqueFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  if (!job->wake) {
    give_up(c);
    return;
  }
  c.job = job;
  c.state = ConnectState::Resolving;
  Resolver resolve = resolver ? resolver : Resolver(system_resolve);
  try {
    // The thread captures copies and no reference to c, so the Connector may be cancelled or
    // destroyed while the look-up runs.
    std::thread([job, resolve, host, port] {
      std::vector<SocketAddress> result = resolve(host, port);
      std::lock_guard<std::mutex> lock(job->mutex);
      job->result = std::move(result);
      // Set before the wake-up and under the same lock, so a loop woken by the descriptor finds
      // the result in place.
      job->done = true;
      uint64_t one = 1;
      ssize_t ignored = ::write(job->wake.fd, &one, sizeof one);
      (void)ignored;
    }).detach();
  } catch (const std::system_error&) {
    connector_cancel(c);
    give_up(c);
  }
}

void connector_step(Connector& c) {
  if (c.state == ConnectState::Resolving) {
    finish_resolving(c);
    // An empty result also passes through Connecting; with no address to try, it ends in give_up
    // at once.
    if (c.state == ConnectState::Connecting && !try_next_address(c)) give_up(c);
  }
  if (c.state == ConnectState::Connecting && c.socket) finish_connecting(c);
}

void connector_add_poll_fds(const Connector& c, std::vector<pollfd>& fds) {
  if (c.state == ConnectState::Resolving && c.job) fds.push_back({c.job->wake.fd, POLLIN, 0});
  if (c.state == ConnectState::Connecting && c.socket) fds.push_back({c.socket.fd, POLLOUT, 0});
}

void connector_cancel(Connector& c) {
  c.job.reset();
  c.socket.reset();
  c.addresses.clear();
  c.state = ConnectState::Idle;
}

UniqueFd connector_take(Connector& c) {
  // Back to Idle, so that a caller switching on the state does not see Connected a second time for
  // the same call.
  c.state = ConnectState::Idle;
  return std::move(c.socket);
}

}  // namespace qv::modem
