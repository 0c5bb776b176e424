#pragma once

#include <termios.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "devices/host/host_line_backend.h"
#include "devices/host/unique_fd.h"

namespace qv {

// The receive error counters a serial driver keeps (TIOCGICOUNT).
struct LineErrorCounts {
  int frame = 0;
  int parity = 0;
  int overrun = 0;      // the UART's own
  int buf_overrun = 0;  // the kernel's buffer
};

// Why the device cannot serve as a port, tried the way a port opens it (the
// same exclusive lock included), or empty when it can.
std::string serial_device_problem(const std::string& path);

// A serial device or pty behind a port. The descriptor never blocks: output
// is queued here and handed to the kernel as it takes it, input is read as
// it comes. A device that goes away (unplugged, hung up, the other end of a
// pty closed) is reported once as failure 57 and the port closes itself.
class TermiosPort final : public HostLineBackend {
 public:
  explicit TermiosPort(std::string path);
  ~TermiosPort() override;
  TermiosPort(const TermiosPort&) = delete;
  TermiosPort& operator=(const TermiosPort&) = delete;

  void open(const LineParams& params) override;
  void close() override;
  bool is_open() const override { return static_cast<bool>(fd_); }
  size_t read(uint8_t* out, size_t max) override;
  void write(std::string_view bytes) override;
  void set_line_control(uint8_t value) override;
  bool transmitter_empty() override;
  CallState call_state() override;
  void set_dtr(bool on) override;
  void add_poll_fds(std::vector<pollfd>& fds) override;
  void service() override;

  const std::string& path() const { return path_; }
  int fd() const { return fd_.fd; }
  bool in_break() const { return in_break_; }
  bool dtr_dropped() const { return dtr_dropped_; }
  size_t queued() const { return queue_.size() - sent_; }

 private:
  void throw_pending();
  void went_away();
  void flush();
  void note_line_errors();
  void set_break(bool on);
  [[noreturn]] void fail_on(int err);
  void drop_dtr();
  void raise_dtr();

  std::string path_;
  UniqueFd fd_;
  uint8_t control_ = 0;
  bool in_break_ = false;
  bool dtr_dropped_ = false;
  // DTR went down as the speed 0 of termios (the driver has no modem lines
  // of its own, as on a pty): the attributes to put back.
  bool dtr_by_speed_ = false;
  termios before_hang_up_{};
  bool check_parity_ = false;
  std::string queue_;
  size_t sent_ = 0;      // bytes at the front of queue_ already written
  int pending_ = 0;      // a failure found outside read/write, thrown by the next one
  bool has_lsr_ = true;  // the driver answers TIOCSERGETLSR
  bool has_counts_ = false;
  LineErrorCounts counts_;  // the driver's counters when last looked at
};

// ---- The pieces of the port that are pure, for tests ----

// The termios speed for a line speed; B0 when there is none.
speed_t termios_speed(long baud);

// Raw mode at the parameters' speed: no echo, no translation, no flow control
// of the kernel's own (the program sends XON and XOFF itself), reads that
// return what is there. CLOCAL unless the string asks for carrier (CD with a
// time), so that a lost carrier then hangs the port up. Hang-up on close is
// off, so a reopen with new parameters does not drop the call.
void make_raw(termios& t, const LineParams& params);

// Word length, stop bits and parity of an 8250 line control value; stick
// parity is CMSPAR (mark with PARODD, space without). Bytes of fewer than 8
// bits arrive with bit 7 clear, as from the UART. check_parity (the PE option)
// turns on the kernel's parity checking.
void apply_line_control(termios& t, uint8_t control, bool check_parity);
// The bits of a received byte that a word of the control value's length holds.
uint8_t received_data_mask(uint8_t control);

// The failure an open() errno stands for.
int open_failure_number(int err);

// Errors the driver counted between two readings of its counters: 69 when its buffer overflowed, 57
// for line noise (parity only when checked), 0 for none.
int line_error_failure(const LineErrorCounts& before, const LineErrorCounts& after,
                       bool check_parity);

}  // namespace qv
