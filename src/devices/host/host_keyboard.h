#pragma once

#include <cstdint>
#include <string>

#include "devices/clock.h"
#include "devices/host/key_decoder.h"
#include "devices/keyboard_backend.h"

namespace qv {

// The keyboard of the terminal the program runs in: the bytes on its input
// descriptor through the key decoder. It leaves the descriptor's flags alone:
// a terminal's input and output usually share one open file, and making it
// non-blocking would make the presenter's writes fail under load. Instead it
// reads only what poll() says is there.
class HostKeyboard : public KeyboardBackend {
 public:
  static constexpr size_t kReadSize = 4096;
  // How often a busy program looks at the terminal for keys.
  static constexpr int64_t kPollIntervalUs = 2000;

  HostKeyboard(int fd, Clock& clock) : fd_(fd), clock_(clock) {}

  // Never blocks. Reads (once, up to kReadSize bytes) only when no decoded key
  // is waiting, so a paste costs one read per few KB.
  std::string take_key() override;

  // For the host's event loop: the descriptor to watch while waiting for a
  // key, whether a key is already decoded (then do not wait), and when an
  // incomplete sequence such as a lone ESC settles (-1: none), after which
  // take_key returns it.
  int fd() const { return fd_; }
  bool key_ready() const { return decoded_key_ready(decoder_); }
  int64_t escape_deadline_us() const { return escape_deadline(decoder_); }
  // The terminal has gone (end of file, or it was hung up): stop watching fd;
  // keys decoded before still come.
  bool hung_up() const { return hung_up_; }
  // The event loop saw the descriptor readable: the next take_key reads it.
  void input_signalled() { input_signalled_ = true; }

 private:
  void read_input(int64_t now);

  int fd_;
  Clock& clock_;
  KeyDecoder decoder_;
  bool hung_up_ = false;
  bool input_signalled_ = true;
  int64_t last_read_us_ = 0;
};

}  // namespace qv
