#include "devices/host/host_keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace qv {

// The terminal is looked at when the event loop saw it readable, or when a
// poll interval has passed: a busy program polls on every pass, and a system
// call per pass would cost more than the pass.
std::string HostKeyboard::take_key() {
  int64_t now = clock_.now_us();
  expire_escape(decoder_, now);
  bool due = input_signalled_ || now - last_read_us_ >= kPollIntervalUs;
  if (!decoded_key_ready(decoder_) && !hung_up_ && due) {
    input_signalled_ = false;
    last_read_us_ = now;
    read_input(now);
  }
  return take_decoded_key(decoder_);
}

void HostKeyboard::read_input(int64_t now) {
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) return;
  if (!(p.revents & POLLIN)) {
    hung_up_ = (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    return;
  }
  char buf[kReadSize];
  ssize_t n = read(fd_, buf, sizeof buf);
  if (n > 0) return feed_keys(decoder_, std::string_view(buf, static_cast<size_t>(n)), now);
  if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) hung_up_ = true;
}

}  // namespace qv
