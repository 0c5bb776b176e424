// A far end for the interop tests: listens on a loopback port, takes one
// call, and runs a command (lrzsz, say) on a socket pair behind it, the way
// socat's EXEC does, optionally speaking telnet in binary mode to the caller
// or spoiling the bytes that pass like a noisy telephone line.
//
//   peer_exec PORTFILE [--telnet] [--noise SEED PER_MILLE] [--log FILE] -- CMD ARGS...
//
// The port is written to PORTFILE once the listener is up. With --noise,
// that share of the bytes in each direction is corrupted, dropped or
// doubled (a third each), from the seed. With --log, each piece passed on
// is noted in FILE (the seconds since the first, its direction, length and
// first and last bytes), so a
// noisy transfer that went wrong can be read back. Ends when the command has ended
// and its output has gone out, or when the caller hangs up; gives up after
// 60 seconds without a call. Like a host that goes on after a transfer, it
// keeps the call a second after the command has ended: the modem would
// otherwise report the hang-up in the same read as the last ACK.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "fd_io.h"

// libtelnet needs size_t before it.
#include <libtelnet.h>

namespace {

int g_caller = -1;
int g_child = -1;

using qv::tools::write_all;

struct Noise {
  bool on = false;
  std::mt19937 rng;
  unsigned per_mille = 0;
  std::string spoil(const char* p, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) {
      char c = p[i];
      if (!on || rng() % 1000 >= per_mille) {
        out += c;
        continue;
      }
      switch (rng() % 3) {
        case 0: out += static_cast<char>(c ^ static_cast<char>(1 + rng() % 255)); break;
        case 1: break;
        default: out += c, out += c; break;
      }
    }
    return out;
  }
};

// One line a piece: "to-cmd 132: 01 02 fd 03 .. 4f b0".
void log_piece(std::FILE* log, const char* direction, const std::string& piece) {
  if (!log) return;
  static const auto start = std::chrono::steady_clock::now();
  std::chrono::duration<double> at = std::chrono::steady_clock::now() - start;
  std::fprintf(log, "%8.3f %s %zu:", at.count(), direction, piece.size());
  for (size_t k = 0; k < piece.size(); ++k) {
    if (k < 4 || k + 2 >= piece.size())
      std::fprintf(log, " %02x", static_cast<unsigned char>(piece[k]));
    else if (k == 4)
      std::fprintf(log, " ..");
  }
  std::fprintf(log, "\n");
  std::fflush(log);
}

void telnet_event(telnet_t*, telnet_event_t* ev, void*) {
  if (ev->type == TELNET_EV_DATA) write_all(g_child, ev->data.buffer, ev->data.size);
  if (ev->type == TELNET_EV_SEND) write_all(g_caller, ev->data.buffer, ev->data.size);
}

const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 3) return 2;
  bool telnet = false;
  Noise noise;
  std::FILE* log = nullptr;
  size_t i = 1;
  for (; i < args.size() && args[i] != "--"; ++i) {
    if (args[i] == "--telnet") telnet = true;
    if (args[i] == "--noise" && i + 2 < args.size()) {
      noise.on = true;
      noise.rng.seed(static_cast<unsigned>(std::stoul(args[i + 1])));
      noise.per_mille = static_cast<unsigned>(std::stoul(args[i + 2]));
      i += 2;
    }
    if (args[i] == "--log" && i + 1 < args.size()) log = std::fopen(args[++i].c_str(), "w");
  }
  if (i + 1 >= args.size()) return 2;
  signal(SIGPIPE, SIG_IGN);

  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (bind(listener, reinterpret_cast<sockaddr*>(&a), len) != 0 || listen(listener, 1) != 0)
    return 2;
  getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
  std::string tmp = args[0] + ".tmp";
  if (FILE* f = std::fopen(tmp.c_str(), "w")) {
    std::fprintf(f, "%d\n", ntohs(a.sin_port));
    std::fclose(f);
    std::rename(tmp.c_str(), args[0].c_str());
  }
  pollfd lp{listener, POLLIN, 0};
  if (poll(&lp, 1, 60000) <= 0) return 3;
  g_caller = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  close(listener);
  int one = 1;
  setsockopt(g_caller, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

  int sv[2];
  socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(sv[1], 0);
    dup2(sv[1], 1);
    std::vector<char*> cmd;
    for (size_t k = i + 1; k < args.size(); ++k) cmd.push_back(args[k].data());
    cmd.push_back(nullptr);
    execvp(cmd[0], cmd.data());
    _exit(127);
  }
  close(sv[1]);
  g_child = sv[0];

  telnet_t* t = telnet ? telnet_init(kOptions, telnet_event, 0, nullptr) : nullptr;
  if (t) {
    telnet_negotiate(t, TELNET_WILL, TELNET_TELOPT_BINARY);
    telnet_negotiate(t, TELNET_DO, TELNET_TELOPT_BINARY);
    telnet_negotiate(t, TELNET_WILL, TELNET_TELOPT_SGA);
  }
  char buf[65536];
  for (;;) {
    pollfd fds[2] = {{g_caller, POLLIN, 0}, {g_child, POLLIN, 0}};
    if (poll(fds, 2, 120000) <= 0) break;
    if (fds[0].revents) {
      ssize_t n = read(g_caller, buf, sizeof buf);
      if (n <= 0) break;
      std::string in = noise.spoil(buf, static_cast<size_t>(n));
      log_piece(log, "to-cmd", in);
      if (t)
        telnet_recv(t, in.data(), in.size());
      else
        write_all(g_child, in.data(), in.size());
    }
    if (fds[1].revents) {
      ssize_t n = read(g_child, buf, sizeof buf);
      if (n <= 0) break;
      std::string out = noise.spoil(buf, static_cast<size_t>(n));
      log_piece(log, "to-caller", out);
      if (t)
        telnet_send(t, out.data(), out.size());
      else
        write_all(g_caller, out.data(), out.size());
    }
  }
  for (int rounds = 0; rounds < 10; ++rounds) {
    pollfd p{g_caller, POLLIN, 0};
    if (poll(&p, 1, 100) > 0 && read(g_caller, buf, sizeof buf) <= 0) break;
  }
  if (t) telnet_free(t);
  shutdown(g_caller, SHUT_WR);
  close(g_child);
  int status = 0;
  waitpid(pid, &status, 0);
  close(g_caller);
  if (log) std::fclose(log);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
