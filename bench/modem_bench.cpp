// Throughput of the emulated modem over loopback: a host streams bulk data
// (plain TCP, or telnet in binary mode with IAC doubled) and the computer
// reads it in blocks as the receive buffer does. With pacing on, the rate
// the computer sees is compared with the line speed.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "devices/host/modem/emulated_modem.h"

namespace {

using namespace qv;

class SteadyClock : public Clock {
 public:
  int64_t now_us() override {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  std::tm local_now() override { return {}; }
  void wait(int64_t, bool) override {}
};

// A host that sends `chunk` again and again until the call ends.
struct StreamingHost {
  int listen_fd = -1;
  int port = 0;
  std::thread thread;
  std::atomic<bool> stop{false};

  StreamingHost(std::string greeting, std::string chunk) {
    listen_fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(listen_fd, reinterpret_cast<sockaddr*>(&a), len);
    listen(listen_fd, 1);
    getsockname(listen_fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    thread = std::thread([this, greeting, chunk] {
      int fd = accept(listen_fd, nullptr, nullptr);
      if (fd < 0) return;
      send(fd, greeting.data(), greeting.size(), MSG_NOSIGNAL);
      while (!stop && send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL) > 0) {
      }
      close(fd);
    });
  }
  ~StreamingHost() {
    stop = true;
    shutdown(listen_fd, SHUT_RDWR);
    close(listen_fd);
    thread.join();
  }
};

// One turn of an event loop around the modem, blocking until something is due.
void wait_turn(HostLineBackend& modem, Clock& clock) {
  std::vector<pollfd> fds;
  modem.add_poll_fds(fds);
  int64_t deadline = modem.next_deadline_us();
  int timeout = -1;
  if (deadline >= 0)
    timeout = static_cast<int>(std::max<int64_t>(0, deadline - clock.now_us()) / 1000 + 1);
  poll(fds.data(), fds.size(), std::min(timeout < 0 ? 1000 : timeout, 1000));
  modem.service();
}

// Dials the host and reads up to the CONNECT line; false on failure.
bool call(HostLineBackend& modem, Clock& clock, int port, bool raw) {
  modem.write("ATE0DT " + std::string(raw ? "=" : "") + "127.0.0.1:" + std::to_string(port) + "\r");
  std::string seen;
  uint8_t buf[1];  // byte by byte: the host's data follows the CONNECT line at once
  auto connected = [&seen] {
    size_t at = seen.find("CONNECT");
    return at != std::string::npos && seen.find("\r\n", at) != std::string::npos;
  };
  for (int i = 0; i < 5000 && !connected(); ++i) {
    if (modem.read(buf, 1) == 0)
      wait_turn(modem, clock);
    else
      seen += static_cast<char>(buf[0]);
  }
  return connected();
}

std::string random_block(bool double_iac, size_t* data_bytes) {
  std::mt19937 rng(7);
  std::string block;
  size_t data = 0;
  while (block.size() < 65536) {
    char c = static_cast<char>(rng());
    block += c;
    ++data;
    if (double_iac && c == '\xff') block += c;
  }
  *data_bytes = data;
  return block;
}

void bulk(benchmark::State& state, bool raw) {
  SteadyClock clock;
  size_t per_block = 0;
  std::string block = random_block(!raw, &per_block);
  std::string greeting = raw ? "" : std::string("\xff\xfd\x00\xff\xfb\x00", 6);
  StreamingHost host(greeting, block);
  auto modem = make_emulated_modem(clock, {});
  LineParams params;
  params.baud = 115200;
  params.data_bits = 8;
  modem->open(params);
  if (!call(*modem, clock, host.port, raw)) {
    state.SkipWithError("no CONNECT");
    return;
  }
  std::vector<uint8_t> buf(4096);  // the size of the receive buffer
  int64_t total = 0;
  for (auto _ : state) {
    int64_t goal = 64 << 20;
    int64_t got = 0;
    while (got < goal) {
      size_t n = modem->read(buf.data(), buf.size());
      if (n == 0) wait_turn(*modem, clock);
      got += static_cast<int64_t>(n);
    }
    total += got;
  }
  state.SetBytesProcessed(total);
}

void BM_ModemBulkRawTcp(benchmark::State& state) { bulk(state, true); }
void BM_ModemBulkTelnetBinary(benchmark::State& state) { bulk(state, false); }

// Pacing: the rate the computer sees over two seconds, against the line speed.
void BM_ModemPacedRate(benchmark::State& state) {
  SteadyClock clock;
  long speed = state.range(0);
  size_t ignored = 0;
  StreamingHost host("", random_block(false, &ignored));
  ModemOptions options;
  options.pacing = true;
  auto modem = make_emulated_modem(clock, options);
  LineParams params;
  params.baud = speed;
  params.data_bits = 8;
  modem->open(params);
  if (!call(*modem, clock, host.port, true)) {
    state.SkipWithError("no CONNECT");
    return;
  }
  uint8_t buf[4096];
  double ratio = 0;
  for (auto _ : state) {
    for (int64_t start = clock.now_us(); clock.now_us() - start < 500000;) {  // settle
      if (modem->read(buf, sizeof buf) == 0) wait_turn(*modem, clock);
    }
    int64_t start = clock.now_us();
    int64_t got = 0;
    while (clock.now_us() - start < 2000000) {
      size_t n = modem->read(buf, sizeof buf);
      if (n == 0) wait_turn(*modem, clock);
      got += static_cast<int64_t>(n);
    }
    double seconds = static_cast<double>(clock.now_us() - start) / 1e6;
    ratio = static_cast<double>(got) / seconds / (static_cast<double>(speed) / 10);
  }
  state.counters["rate_vs_line"] = ratio;
}

BENCHMARK(BM_ModemBulkRawTcp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ModemBulkTelnetBinary)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ModemPacedRate)
    ->Arg(2400)
    ->Arg(19200)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
