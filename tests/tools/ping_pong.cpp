// The stop-and-wait limit of a link for the XMODEM bench: one side sends a
// 132-byte frame and waits for a one-byte reply, as an XMODEM sender does,
// and the other answers each whole frame at once, as a receiver does. No
// protocol, no checks, no timers: what is left is the link's own round trip.
//
//   ping_pong answer                  on standard input and output, until EOF
//                                     or an EOT
//   ping_pong ask PATH|HOST:PORT N    N frames; prints the seconds and the
//                                     data rate (128 bytes a frame) in KB/s
//
// PATH is a tty (a pty end, set raw); HOST:PORT a TCP listener (Nagle off).

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "fd_io.h"

namespace {

using qv::tools::read_exactly;
using qv::tools::write_all;

constexpr size_t kFrame = 132;

// Reads whatever has come, as a receiver does, and answers each whole frame.
// A lone EOT at a frame's start (an XMODEM sender's end) is answered too and
// ends the answers, so that the answerer also stands for a receiver that
// costs nothing.
int answer() {
  char buf[4096];
  const char ack = 6;
  size_t have = 0;  // bytes of the frame being read
  for (;;) {
    ssize_t n = read(0, buf, sizeof buf);
    if (n <= 0) return 0;
    if (have == 0 && n == 1 && buf[0] == 4) return write_all(1, &ack, 1) ? 0 : 1;
    for (have += static_cast<size_t>(n); have >= kFrame; have -= kFrame)
      if (!write_all(1, &ack, 1)) return 1;
  }
}

int open_link(const std::string& where) {
  size_t colon = where.rfind(':');
  if (where.find('/') == std::string::npos && colon != std::string::npos) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(std::stoi(where.substr(colon + 1))));
    if (inet_pton(AF_INET, where.substr(0, colon).c_str(), &a.sin_addr) != 1) return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return -1;
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
  }
  int fd = open(where.c_str(), O_RDWR | O_NOCTTY);
  if (fd < 0) return -1;
  termios t{};
  if (tcgetattr(fd, &t) == 0) {
    cfmakeraw(&t);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &t);
  }
  return fd;
}

int ask(const std::string& where, long count) {
  int fd = open_link(where);
  if (fd < 0) {
    std::fprintf(stderr, "ping_pong: cannot open %s\n", where.c_str());
    return 2;
  }
  char frame[kFrame] = {1, 1, static_cast<char>(254)};
  char reply = 0;
  auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < count; ++i)
    if (!write_all(fd, frame, kFrame) || !read_exactly(fd, &reply, 1)) return 1;
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("%.3f %.1f\n", took.count(),
              128.0 * static_cast<double>(count) / took.count() / 1024);
  close(fd);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "answer") return answer();
  if (mode == "ask" && argc == 4) return ask(argv[2], std::stol(argv[3]));
  std::fprintf(stderr, "usage: ping_pong answer | ping_pong ask PATH|HOST:PORT N\n");
  return 2;
}
