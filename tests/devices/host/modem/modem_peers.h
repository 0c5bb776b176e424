#pragma once

// Local peers for the modem's tests: loopback listeners, accepted sockets,
// socat spawned with a port of its own choosing, and a rig that turns the
// modem's event loop with bounded poll() rounds. Time inside the modem is the
// virtual clock's; only the loopback traffic waits for real, always bounded.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devices/host/modem/connector.h"
#include "devices/host/modem/emulated_modem.h"
#include "devices/host/modem/hayes_engine.h"
#include "support/virtual_clock.h"

namespace qv::modem::test {

inline constexpr int kRoundMs = 20;
inline constexpr int kMaxRounds = 250;  // 5 s at most for anything to happen

struct Listener {
  UniqueFd fd;
  int port = 0;
};

inline Listener listen_loopback() {
  Listener l;
  l.fd = UniqueFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (::bind(l.fd.fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(l.fd.fd, 4) != 0)
    return {};
  ::getsockname(l.fd.fd, reinterpret_cast<sockaddr*>(&a), &len);
  l.port = ntohs(a.sin_port);
  return l;
}

// A port on which nobody listens (it was just bound and released).
inline int closed_port() { return listen_loopback().port; }

// Without Nagle's delay each send arrives whole at once on loopback, so a
// round that finds nothing ready means the modem has taken everything sent.
inline UniqueFd accept_now(const Listener& l) {
  pollfd p{l.fd.fd, POLLIN, 0};
  if (::poll(&p, 1, 0) <= 0) return UniqueFd();
  UniqueFd fd(::accept4(l.fd.fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
  int one = 1;
  if (fd) ::setsockopt(fd.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

// The far end of a call, as the test sees it.
struct Peer {
  Peer() = default;
  explicit Peer(UniqueFd socket) : fd(std::move(socket)) {}

  UniqueFd fd;
  std::string got;
  bool closed = false;

  void collect() {
    char buf[65536];
    for (;;) {
      ssize_t n = ::recv(fd.fd, buf, sizeof buf, MSG_DONTWAIT);
      if (n > 0) {
        got.append(buf, static_cast<size_t>(n));
        continue;
      }
      if (n == 0) closed = true;
      return;
    }
  }
  std::string take() {
    collect();
    std::string out;
    out.swap(got);
    return out;
  }
  // Small test payloads fit the socket buffer; the bounded poll is for safety.
  bool send(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = ::send(fd.fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n > 0) {
        bytes.remove_prefix(static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && errno != EAGAIN) return false;
      pollfd p{fd.fd, POLLOUT, 0};
      if (::poll(&p, 1, kRoundMs * kMaxRounds) <= 0) return false;
    }
    return true;
  }
};

struct ModemRig {
  qv::test::VirtualClock clock;
  std::unique_ptr<HostLineBackend> modem;
  std::string seen;  // everything the computer has read from the modem
  long baud;

  explicit ModemRig(ModemOptions options = {}, long speed = 2400, int data_bits = 8) : baud(speed) {
    modem = make_emulated_modem(clock, options);
    LineParams p;
    p.port = "COM1";
    p.baud = speed;
    p.data_bits = data_bits;
    modem->open(p);
  }

  void type(std::string_view bytes) { modem->write(bytes); }

  void collect() {
    uint8_t buf[4096];
    for (;;) {
      size_t n = modem->read(buf, sizeof buf);
      if (n == 0) return;
      seen.append(reinterpret_cast<char*>(buf), n);
    }
  }
  std::string take() {
    collect();
    std::string out;
    out.swap(seen);
    return out;
  }

  // One turn of an event loop: poll the modem's descriptors (and the peer's),
  // give the modem its turn, read what both sides have. False when nothing
  // was ready within the round.
  bool round(Peer* peer, int timeout_ms = kRoundMs) {
    std::vector<pollfd> fds;
    modem->add_poll_fds(fds);
    if (peer && peer->fd) fds.push_back({peer->fd.fd, POLLIN, 0});
    int n = ::poll(fds.data(), fds.size(), timeout_ms);
    modem->service();
    collect();
    if (peer) peer->collect();
    return n > 0;
  }

  // Turns the modem (a look-up or a connect may be under way) until the
  // listener has a call to accept.
  Peer answer(const Listener& l) {
    for (int i = 0; i < kMaxRounds; ++i) {
      UniqueFd fd = accept_now(l);
      if (fd) return Peer(std::move(fd));
      std::vector<pollfd> fds;
      modem->add_poll_fds(fds);
      fds.push_back({l.fd.fd, POLLIN, 0});
      ::poll(fds.data(), fds.size(), kRoundMs);
      modem->service();
      collect();
    }
    return Peer();
  }

  bool run_until(const std::function<bool()>& done, Peer* peer = nullptr) {
    for (int i = 0; i < kMaxRounds; ++i) {
      if (done()) return true;
      round(peer);
    }
    return done();
  }

  // Rounds until a whole round passes with nothing ready: everything in flight
  // on loopback has been taken in.
  void settle(Peer* peer = nullptr) {
    for (int i = 0; i < kMaxRounds && round(peer); ++i) {
    }
  }

  // Lets the dial hold pass on the virtual clock.
  void pass_hold() {
    clock.advance_us(dial_hold_us(baud));
    modem->service();
    collect();
  }
};

// Waits (bounded) until something is there for the modem to read (what the
// peer sent).
inline bool wait_readable(ModemRig& rig) {
  for (int i = 0; i < kMaxRounds; ++i) {
    std::vector<pollfd> fds;
    rig.modem->add_poll_fds(fds);
    if (::poll(fds.data(), fds.size(), kRoundMs) > 0) return true;
  }
  return false;
}

// Dials the listener through the rig; returns the accepted far end once the
// modem has said CONNECT (an empty Peer when it did not).
inline Peer connect_call(ModemRig& rig, const Listener& l, std::string_view marker = "") {
  rig.take();
  rig.type("ATDT " + std::string(marker) + "127.0.0.1:" + std::to_string(l.port) + "\r");
  Peer peer = rig.answer(l);
  if (!peer.fd) return peer;
  rig.modem->service();
  rig.pass_hold();
  std::string expected = "CONNECT " + std::to_string(rig.baud) + "\r\n";
  if (!rig.run_until([&] { return rig.seen.find(expected) != std::string::npos; }, &peer))
    return Peer{};
  return peer;
}

// A program of ours started with its standard error on a pipe.
struct Spawned {
  pid_t pid = -1;
  UniqueFd err;
  std::string err_text;
  ~Spawned() {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  }
};

inline std::unique_ptr<Spawned> spawn(const std::vector<std::string>& argv) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return nullptr;
  auto s = std::make_unique<Spawned>();
  s->pid = ::fork();
  if (s->pid == 0) {
    ::dup2(pipe_fds[1], 2);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  s->err = UniqueFd(pipe_fds[0]);
  return s;
}

// Starts socat -d -d listening on a port it picks on 127.0.0.1 and reads the
// port from its log; 0 when it did not come up.
inline int spawn_socat_listener(std::unique_ptr<Spawned>& out, const std::string& then) {
  out = spawn({"socat", "-d", "-d", "TCP-LISTEN:0,bind=127.0.0.1,reuseaddr", then});
  if (!out) return 0;
  const std::string marker = "listening on AF=2 127.0.0.1:";
  for (int i = 0; i < kMaxRounds; ++i) {
    pollfd p{out->err.fd, POLLIN, 0};
    if (::poll(&p, 1, kRoundMs) <= 0) continue;
    char buf[512];
    ssize_t n = ::read(out->err.fd, buf, sizeof buf);
    if (n <= 0) return 0;
    out->err_text.append(buf, static_cast<size_t>(n));
    size_t at = out->err_text.find(marker);
    size_t end = at == std::string::npos ? at : out->err_text.find('\n', at);
    if (end != std::string::npos) return std::stoi(out->err_text.substr(at + marker.size()));
  }
  return 0;
}

inline bool program_exists(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

}  // namespace qv::modem::test
