#include "devices/host/termios_port.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "devices/device_error.h"
#include "devices/line_params.h"

namespace qv {

namespace {

// clang-format off
constexpr std::pair<long, speed_t> kSpeeds[] = {
    {75, B75},       {110, B110},     {150, B150},     {300, B300},       {600, B600},
    {1200, B1200},   {1800, B1800},   {2400, B2400},   {4800, B4800},     {9600, B9600},
    {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200},
};
// clang-format on

constexpr tcflag_t kWordLengths[] = {CS5, CS6, CS7, CS8};

// Output the kernel has not taken yet is held here up to this much; a line
// that lets more pile up has timed out, like a modem that holds the UART off
// for ever.
constexpr size_t kMaxQueued = 64 * 1024;

bool read_counts(int fd, LineErrorCounts& counts) {
  serial_icounter_struct ic{};
  if (ioctl(fd, TIOCGICOUNT, &ic) != 0) return false;
  counts = {ic.frame, ic.parity, ic.overrun, ic.buf_overrun};
  return true;
}

bool unsupported(int err) { return err == ENOTTY || err == EINVAL; }

// A driver keeps what it cannot do (a pty stays at eight bits without parity,
// some adapters have no five-bit words) and the C library then reports EINVAL
// when nothing else changed; the port goes on with what the driver took.
// Returns the errno of a real failure, or 0.
int set_attributes(int fd, const termios& t) {
  if (tcsetattr(fd, TCSANOW, &t) == 0 || errno == EINVAL) return 0;
  return errno;
}

}  // namespace

speed_t termios_speed(long baud) {
  for (const auto& [rate, code] : kSpeeds)
    if (rate == baud) return code;
  return B0;
}

void make_raw(termios& t, const LineParams& params) {
  cfmakeraw(&t);
  t.c_iflag &= ~(IXON | IXOFF | IXANY);
  t.c_cflag |= CREAD;
  t.c_cflag &= ~(HUPCL | CRTSCTS);
  std::optional<long> carrier = line_option(params, "CD");
  if (carrier && *carrier > 0) {
    t.c_cflag &= ~CLOCAL;
  } else {
    t.c_cflag |= CLOCAL;
  }
  t.c_cc[VMIN] = 1;  // with O_NONBLOCK: EAGAIN when empty, 0 only at hang-up
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, termios_speed(params.baud));
  cfsetospeed(&t, termios_speed(params.baud));
}

void apply_line_control(termios& t, uint8_t control, bool check_parity) {
  t.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
  t.c_iflag &= ~(ISTRIP | INPCK);
  t.c_cflag |= kWordLengths[control & lcr::kWordLengthMask];
  if (control & lcr::kTwoStopBits) t.c_cflag |= CSTOPB;
  if (control & lcr::kParityEnable) {
    t.c_cflag |= PARENB;
    bool even = (control & lcr::kEvenParity) != 0;
    if (control & lcr::kStickParity) {
      t.c_cflag |= CMSPAR;
      if (!even) t.c_cflag |= PARODD;  // stuck at 1: mark
    } else if (!even) {
      t.c_cflag |= PARODD;
    }
    if (check_parity) t.c_iflag |= INPCK;
  }
}

// Shorter words are cut here rather than by the kernel's ISTRIP: any input
// flag like it sends every byte through the line discipline's slow path, which
// halves what a pty can carry.
uint8_t received_data_mask(uint8_t control) {
  return static_cast<uint8_t>(0xFF >> (3 - (control & lcr::kWordLengthMask)));
}

int open_failure_number(int err) {
  switch (err) {
    case EMFILE:
    case ENFILE: return fail::kTooManyFiles;
    case EIO: return fail::kDeviceIo;
    default: return fail::kDeviceUnavailable;  // missing, not ours, busy, not a tty
  }
}

int line_error_failure(const LineErrorCounts& before, const LineErrorCounts& after,
                       bool check_parity) {
  if (after.buf_overrun != before.buf_overrun) return fail::kBufferOverflow;
  bool noise = after.frame != before.frame || after.overrun != before.overrun ||
               (check_parity && after.parity != before.parity);
  return noise ? fail::kDeviceIo : 0;
}

std::string serial_device_problem(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return "cannot open " + path + " (" + std::strerror(errno) + ")";
  termios t{};
  std::string problem;
  if (tcgetattr(fd, &t) != 0) {
    problem = path + " is not a serial device or pty";
  } else if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    problem = path + " is in use by another program";
  }
  ::close(fd);  // the lock goes with it
  return problem;
}

// ---- The port ------------------------------------------------------------------

TermiosPort::TermiosPort(std::string path) : path_(std::move(path)) {}

// Reopening with new parameters keeps the call; the program going away ends
// it, by dropping DTR as the port closes.
TermiosPort::~TermiosPort() {
  termios t{};
  if (fd_ && tcgetattr(fd_.fd, &t) == 0) {
    t.c_cflag |= HUPCL;
    tcsetattr(fd_.fd, TCSANOW, &t);
  }
  close();
}

void TermiosPort::open(const LineParams& params) {
  close();
  pending_ = 0;
  if (termios_speed(params.baud) == B0) throw DeviceFailure{fail::kBadFileName};
  UniqueFd fd;
  do {
    fd = UniqueFd(::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  } while (!fd && errno == EINTR);
  if (!fd) throw DeviceFailure{open_failure_number(errno)};
  // Not a tty, or held by another program (which would take half of every
  // byte stream).
  termios t{};
  if (tcgetattr(fd.fd, &t) != 0 || flock(fd.fd, LOCK_EX | LOCK_NB) != 0)
    throw DeviceFailure{fail::kDeviceUnavailable};
  check_parity_ = line_option(params, "PE").has_value();
  control_ = line_control_for(params);
  make_raw(t, params);
  apply_line_control(t, control_, check_parity_);
  if (int err = set_attributes(fd.fd, t); err != 0)
    throw DeviceFailure{err == EIO ? fail::kDeviceIo : fail::kDeviceUnavailable};
  fd_ = std::move(fd);
  dtr_dropped_ = false;
  dtr_by_speed_ = false;
  has_lsr_ = true;
  has_counts_ = read_counts(fd_.fd, counts_);
}

// Output not yet on the wire is dropped: at a slow speed the kernel would
// otherwise hold the close for as long as it takes to send it.
void TermiosPort::close() {
  if (!fd_) return;
  if (in_break_) ioctl(fd_.fd, TIOCCBRK);
  tcflush(fd_.fd, TCOFLUSH);
  fd_.reset();
  in_break_ = false;
  queue_.clear();
  sent_ = 0;
}

void TermiosPort::throw_pending() {
  if (pending_ == 0) return;
  int number = pending_;
  pending_ = 0;
  throw DeviceFailure{number};
}

void TermiosPort::went_away() {
  fd_.reset();
  in_break_ = false;
  queue_.clear();
  sent_ = 0;
  pending_ = fail::kDeviceIo;
}

size_t TermiosPort::read(uint8_t* out, size_t max) {
  throw_pending();
  if (!fd_ || max == 0) return 0;
  for (;;) {
    ssize_t n = ::read(fd_.fd, out, max);
    if (n > 0) {
      note_line_errors();
      uint8_t mask = received_data_mask(control_);
      if (mask != 0xFF)
        for (ssize_t i = 0; i < n; ++i) out[i] &= mask;
      return static_cast<size_t>(n);
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    went_away();  // 0 is the end of a hung-up line; EIO a vanished device
    throw_pending();
  }
}

// The bytes just read have been taken; errors among them are reported on the
// next read.
void TermiosPort::note_line_errors() {
  if (!has_counts_) return;
  LineErrorCounts now;
  if (!read_counts(fd_.fd, now)) return;
  int failure = line_error_failure(counts_, now, check_parity_);
  counts_ = now;
  if (failure != 0 && pending_ == 0) pending_ = failure;
}

void TermiosPort::write(std::string_view bytes) {
  throw_pending();
  if (!fd_ || bytes.empty()) return;
  if (queued() + bytes.size() > kMaxQueued) throw DeviceFailure{fail::kTimeout};
  if (sent_ == queue_.size()) {
    queue_.clear();
    sent_ = 0;
  }
  queue_.append(bytes);
  flush();
  throw_pending();
}

// Hands the kernel what it will take now.
void TermiosPort::flush() {
  while (fd_ && sent_ < queue_.size()) {
    ssize_t n = ::write(fd_.fd, queue_.data() + sent_, queue_.size() - sent_);
    if (n > 0) {
      sent_ += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      break;
    } else {
      went_away();
    }
  }
  if (sent_ == queue_.size() || sent_ > kMaxQueued / 2) {
    queue_.erase(0, sent_);
    sent_ = 0;
  }
}

void TermiosPort::set_break(bool on) {
  if (on == in_break_) return;
  if (ioctl(fd_.fd, on ? TIOCSBRK : TIOCCBRK) != 0 && !unsupported(errno)) {
    went_away();
    throw_pending();
  }
  in_break_ = on;
}

// The format is reprogrammed only when it changes, so the break key's two
// writes touch nothing but the break.
void TermiosPort::set_line_control(uint8_t value) {
  if (!fd_) return;
  uint8_t format = lcr::kWordLengthMask | lcr::kTwoStopBits | lcr::kParityEnable |
                   lcr::kEvenParity | lcr::kStickParity;
  if ((value & format) != (control_ & format)) {
    termios t{};
    if (tcgetattr(fd_.fd, &t) != 0) {
      went_away();
      throw_pending();
    }
    apply_line_control(t, value, check_parity_);
    if (int err = set_attributes(fd_.fd, t); err != 0) {
      if (err == EIO) {
        went_away();
        throw_pending();
      }
      throw DeviceFailure{fail::kDeviceIo};
    }
  }
  control_ = value;
  set_break((value & lcr::kBreak) != 0);
}

// Empty when nothing waits here or in the kernel and, where the driver says,
// the UART's shift register has finished the last byte.
bool TermiosPort::transmitter_empty() {
  if (!fd_) return true;
  flush();
  if (!fd_) return true;
  if (queued() > 0) return false;
  int outq = 0;
  if (ioctl(fd_.fd, TIOCOUTQ, &outq) == 0 && outq > 0) return false;
  if (!has_lsr_) return true;
  unsigned int lsr = 0;
  if (ioctl(fd_.fd, TIOCSERGETLSR, &lsr) != 0) {
    has_lsr_ = false;
    return true;
  }
  return (lsr & TIOCSER_TEMT) != 0;
}

CallState TermiosPort::call_state() {
  if (!fd_) return CallState::None;
  int lines = 0;
  if (ioctl(fd_.fd, TIOCMGET, &lines) != 0) return CallState::Unknown;
  return (lines & TIOCM_CAR) != 0 ? CallState::Up : CallState::None;
}

// A modem line or attribute the driver refused; any other error means the
// device has gone.
void TermiosPort::fail_on(int err) {
  if (!unsupported(err)) went_away();
  pending_ = 0;
  throw DeviceFailure{fail::kDeviceIo};
}

// The modem line itself where the driver has one; otherwise the speed 0 of
// termios, which is how the standard interface says hang up, and which a
// serial driver carries out by dropping DTR.
void TermiosPort::drop_dtr() {
  int dtr = TIOCM_DTR;
  if (ioctl(fd_.fd, TIOCMBIC, &dtr) == 0) return;
  if (!unsupported(errno)) fail_on(errno);
  termios t{};
  if (tcgetattr(fd_.fd, &t) != 0) fail_on(errno);
  before_hang_up_ = t;
  cfsetospeed(&t, B0);
  if (tcsetattr(fd_.fd, TCSANOW, &t) != 0) fail_on(errno);
  dtr_by_speed_ = true;
}

void TermiosPort::raise_dtr() {
  if (dtr_by_speed_) {
    dtr_by_speed_ = false;
    if (tcsetattr(fd_.fd, TCSANOW, &before_hang_up_) != 0) fail_on(errno);
    return;
  }
  int dtr = TIOCM_DTR;
  if (ioctl(fd_.fd, TIOCMBIS, &dtr) != 0) fail_on(errno);
}

void TermiosPort::set_dtr(bool on) {
  if (!fd_ || on == !dtr_dropped_) return;
  if (on)
    raise_dtr();
  else
    drop_dtr();
  dtr_dropped_ = !on;
}

void TermiosPort::add_poll_fds(std::vector<pollfd>& fds) {
  if (!fd_) return;
  short events = POLLIN;
  if (queued() > 0) events |= POLLOUT;
  fds.push_back({fd_.fd, events, 0});
}

// Failures met here wait for the program's next read or write.
void TermiosPort::service() {
  if (fd_ && queued() > 0) flush();
}

}  // namespace qv
