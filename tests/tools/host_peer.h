#pragma once

// What the tools that run our side on the host's real devices share: a
// terminal of their own for the screen, the user's cancel key after a while,
// the screen's rows as text, dialling through the emulated modem, and the
// line kept open a moment at the end.

#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "devices/devices.h"

namespace qv::tools {

// The program's terminal: a pty whose output is read and dropped, and into
// which keys can be typed. The key `key` is typed once `seconds` have passed
// (none when 0), unless the tool has ended by then.
class ToolTerminal {
 public:
  ToolTerminal(int seconds, std::string key) {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
    drain_ = std::thread([this] {
      char buf[4096];
      while (!done_ && read(master_, buf, sizeof buf) > 0) {
      }
    });
    user_ = std::thread([this, seconds, key] {
      if (seconds <= 0) return;
      std::unique_lock<std::mutex> lock(lock_);
      if (ended_.wait_for(lock, std::chrono::seconds(seconds), [this] { return done_.load(); }))
        return;
      if (write(master_, key.data(), key.size()) != static_cast<ssize_t>(key.size()))
        std::fprintf(stderr, "the key was lost\n");
    });
  }
  ~ToolTerminal() {
    {
      std::lock_guard<std::mutex> lock(lock_);
      done_ = true;
    }
    ended_.notify_all();
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
    if (drain_.joinable()) drain_.join();
    if (user_.joinable()) user_.join();
  }
  ToolTerminal(const ToolTerminal&) = delete;
  ToolTerminal& operator=(const ToolTerminal&) = delete;
  bool ok() const { return slave_ >= 0; }
  int fd() const { return slave_; }

 private:
  int master_ = -1, slave_ = -1;
  std::atomic<bool> done_{false};
  std::mutex lock_;
  std::condition_variable ended_;
  std::thread drain_, user_;
};

// The line stays open a moment before it closes, as the program's would:
// closing a pty at once can hang up the far side before it has read the
// last bytes.
inline void linger_and_close(Devices& dev, int64_t us) {
  int64_t until = dev.clock->now_us() + us;
  while (dev.clock->now_us() < until) dev.clock->wait(until, false);
  line_close(dev);
}

inline std::string screen_row(const Devices& dev, int r) {
  std::string row;
  for (int c = 1; c <= kScreenCols; ++c) row += static_cast<char>(screen_char_at(dev, r, c));
  return row;
}

// ATDT and the number; true once CONNECT and its line end have come, false
// on NO CARRIER, BUSY or 15 seconds of nothing. The modem's words are read a
// byte at a time: what the remote sends at once after CONNECT stays on the
// line for the transfer.
inline bool dial(Devices& dev, const std::string& number) {
  line_write(dev, "ATDT " + number + "\r");
  std::string heard;
  int64_t give_up = dev.clock->now_us() + 15 * int64_t{1000000};
  while (dev.clock->now_us() < give_up) {
    if (line_waiting(dev) > 0) {
      heard += line_read(dev, 1);
    } else {
      dev.clock->wait_for_line(dev.clock->now_us() + 100000);
      continue;
    }
    size_t c = heard.find("CONNECT");
    if (c != std::string::npos && heard.find('\n', c) != std::string::npos) return true;
    if (heard.find("NO CARRIER") != std::string::npos || heard.find("BUSY") != std::string::npos)
      return false;
  }
  return false;
}

// What a tool prints at its end: the seconds its run took and the time it
// ended (seconds since the epoch).
inline void report_times(std::chrono::steady_clock::time_point start) {
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::chrono::duration<double> epoch = std::chrono::system_clock::now().time_since_epoch();
  std::printf("%.3f %.6f\n", took.count(), epoch.count());
}

// The times, and the screen as the transfer left it, to `file` when one is
// given.
inline void report_transfer(const Devices& dev, std::chrono::steady_clock::time_point start,
                            const std::string& file) {
  report_times(start);
  if (file.empty()) return;
  if (std::FILE* f = std::fopen(file.c_str(), "w")) {
    for (int r = 1; r <= kScreenRows; ++r) std::fprintf(f, "%s\n", screen_row(dev, r).c_str());
    std::fclose(f);
  }
}

}  // namespace qv::tools
