// The line alone, on the host's real devices, for the bench: what a link
// carries with no protocol at either end, and a bridge that lets a program
// of others (lrzsz's rz) use the emulated modem's call as ours does.
//
//   line_peer cat-receive BYTES [--com1 PATH] [--dial NUMBER] [--ready FILE]
//   line_peer cat-send BYTES    [--com1 PATH] [--dial NUMBER] [--ready FILE]
//   line_peer bridge NUMBER -- CMD ARGS...
//
// cat-receive reads BYTES from the line as fast as they come, from the first
// to the last; cat-send writes BYTES (pseudo-random) as fast as the port
// takes them, until the port has sent them all; bridge dials NUMBER and runs
// CMD on a socket pair joined to the call until it ends, from CONNECT on.
// Each prints the seconds it took and the time it ended (since the epoch).
// FILE is made once the line is ready, for a far end that must not start
// before.

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "devices/devices.h"
#include "devices/host/host_devices.h"
#include "devices/host/host_options.h"
#include "host_peer.h"

namespace {

using namespace qv;
using Clock = std::chrono::steady_clock;

using tools::report_times;

int cat_receive(Devices& dev, int64_t bytes) {
  std::vector<char> buf(65536);
  int64_t got = 0;
  Clock::time_point first{};
  while (got < bytes) {
    size_t n = line_take(dev, buf.data(), buf.size());
    if (n == 0) {
      if (!line_is_open(dev) || devices_hung_up(dev) != 0) return 1;
      int64_t before = dev.clock->now_us();
      dev.clock->wait_for_line(before + 10'000'000);
      if (dev.clock->now_us() - before >= 10'000'000) {
        std::fprintf(stderr, "line_peer: %lld of %lld bytes, then nothing\n",
                     static_cast<long long>(got), static_cast<long long>(bytes));
        return 1;
      }
      continue;
    }
    if (got == 0) first = Clock::now();
    got += static_cast<int64_t>(n);
  }
  report_times(first);
  return 0;
}

int cat_send(Devices& dev, int64_t bytes) {
  std::string piece(65536, '\0');
  uint32_t x = 88172645u;
  for (char& c : piece) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    c = static_cast<char>(x);
  }
  Clock::time_point start = Clock::now();
  for (int64_t sent = 0; sent < bytes;) {
    if (!line_sent(dev)) {
      dev.clock->wait_for_input(dev.clock->now_us() + 1'000'000);
      continue;
    }
    size_t n = static_cast<size_t>(std::min<int64_t>(bytes - sent, 65536));
    line_write(dev, std::string_view(piece).substr(0, n));
    sent += static_cast<int64_t>(n);
  }
  while (!line_sent(dev)) dev.clock->wait_for_input(dev.clock->now_us() + 1'000'000);
  report_times(start);
  return 0;
}

// The call's bytes to the command and the command's to the call, until the
// command ends (and its last output has gone) or the call does.
int bridge(Devices& dev, std::vector<char*> cmd) {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return 2;
  Clock::time_point start = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(sv[1], 0);
    dup2(sv[1], 1);
    cmd.push_back(nullptr);
    execvp(cmd[0], cmd.data());
    _exit(127);
  }
  close(sv[1]);
  int far = sv[0];
  fcntl(far, F_SETFL, O_NONBLOCK);
  std::vector<char> buf(65536);
  std::string to_far;
  bool far_open = true;
  int status = 0;
  for (;;) {
    size_t n = line_take(dev, buf.data(), buf.size());
    if (n > 0) to_far.append(buf.data(), n);
    while (!to_far.empty()) {
      ssize_t w = write(far, to_far.data(), to_far.size());
      if (w <= 0) break;
      to_far.erase(0, static_cast<size_t>(w));
    }
    bool from_far = false;
    if (far_open && line_sent(dev)) {
      ssize_t r = read(far, buf.data(), buf.size());
      if (r > 0) {
        line_write(dev, std::string_view(buf.data(), static_cast<size_t>(r)));
        from_far = true;
      } else if (r == 0) {
        far_open = false;
      }
    }
    if (!far_open && line_sent(dev)) break;
    if (n == 0 && !from_far) {
      if (!line_is_open(dev) || !line_has_call(dev)) break;
      pollfd p{far, POLLIN, 0};
      if (poll(&p, 1, 0) == 0) dev.clock->wait_for_input(dev.clock->now_us() + 2'000);
    }
  }
  waitpid(pid, &status, 0);
  report_times(start);
  close(far);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 2) {
    std::fprintf(stderr, "usage: line_peer cat-receive|cat-send BYTES | bridge NUMBER -- CMD\n");
    return 2;
  }
  std::string number, port, ready;
  std::vector<char*> cmd;
  if (args[0] == "bridge") number = args[1];
  for (size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--") {
      for (size_t k = i + 1; k < args.size(); ++k) cmd.push_back(argv[k + 1]);
      break;
    }
    if (args[i] == "--dial" && i + 1 < args.size()) number = args[++i];
    if (args[i] == "--com1" && i + 1 < args.size()) port = args[++i];
    if (args[i] == "--ready" && i + 1 < args.size()) ready = args[++i];
  }
  std::vector<std::string> host_args;
  if (!port.empty()) host_args = {"--com1", port};
  OptionsResult parsed = parse_host_options(host_args);
  if (!parsed.error.empty()) return 2;
  tools::ToolTerminal terminal(0, "");
  if (!terminal.ok()) return 2;
  int status = 2;
  HostDevices host(parsed.options, terminal.fd(), terminal.fd());
  Devices& dev = host.devices();
  try {
    line_open(dev, "COM1:115200,N,8,1");
    bool connected = number.empty() || tools::dial(dev, number);
    if (connected && !ready.empty()) {
      if (std::FILE* f = std::fopen(ready.c_str(), "w")) std::fclose(f);
    }
    if (!connected) {
      std::fprintf(stderr, "line_peer: no CONNECT for %s\n", number.c_str());
    } else if (args[0] == "cat-receive") {
      status = cat_receive(dev, std::stoll(args[1]));
    } else if (args[0] == "cat-send") {
      status = cat_send(dev, std::stoll(args[1]));
    } else if (args[0] == "bridge" && !cmd.empty()) {
      status = bridge(dev, cmd);
    }
  } catch (const DeviceError& e) {
    std::fprintf(stderr, "line_peer: failure %d\n", e.number);
  }
  tools::linger_and_close(dev, 500000);
  return status;
}
