#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The line parameter string, parsed ("COM1:300,E,7,1,CS,DS").
struct LineParams {
  std::string port;  // "COM1", "COM2" or a host device path, without the colon
  long baud = 300;
  char parity = 'E';                 // N, E, O, M, S
  int data_bits = 7;                 // 5..8
  int stop_bits = 1;                 // 1, 2
  std::vector<std::string> options;  // "CS", "DS", "CD500", "RS", "PE" ... upper case, as given
};

// Line control register bits (8250).
namespace lcr {
inline constexpr uint8_t kWordLengthMask = 0x03;  // 0=5, 1=6, 2=7, 3=8 bits
inline constexpr uint8_t kTwoStopBits = 0x04;
inline constexpr uint8_t kParityEnable = 0x08;
inline constexpr uint8_t kEvenParity = 0x10;
inline constexpr uint8_t kStickParity = 0x20;
inline constexpr uint8_t kBreak = 0x40;
}  // namespace lcr

// What a port can tell of the call it carries.
enum class CallState { None, Up, Unknown };

// One serial port: a termios device, the emulated modem, or a test double.
// Failures are thrown as DeviceFailure{number} from the calls the program
// makes (open, read, write, set_line_control); one found in service() is kept
// and thrown by the next read or write, since service() runs inside a wait.
// A port whose device has gone away throws 57 once and is then closed.
class LineBackend {
 public:
  virtual ~LineBackend() = default;
  virtual void open(const LineParams& params) = 0;
  virtual void close() = 0;
  virtual bool is_open() const = 0;
  // Never blocks; returns the number of bytes stored (0 when nothing arrived).
  virtual size_t read(uint8_t* out, size_t max) = 0;
  // Queues bytes for sending; never blocks for long.
  virtual void write(std::string_view bytes) = 0;
  // Word length, stop bits, parity and break, as the 8250's line control register.
  virtual void set_line_control(uint8_t value) = 0;
  // True when everything written has left the port.
  virtual bool transmitter_empty() = 0;
  // The rows the remote may write (25, or 24 in ANSI mode), for a port that
  // can tell the far end its window size; never throws.
  virtual void set_window_rows(int) {}
  // The call: the emulated modem knows it, a serial port tells it by its
  // carrier where the driver reports one.
  virtual CallState call_state() { return CallState::Unknown; }
  // Data terminal ready, which a modem watches: while it is down the modem
  // hangs up. Opening the port raises it.
  virtual void set_dtr(bool on) { (void)on; }

  // For the waits: the next time the backend wants a turn (absolute
  // microseconds of the clock, -1 none), and the turn, which never throws.
  // What a host port watches meanwhile is the host's business
  // (host_line_backend.h).
  virtual int64_t next_deadline_us() { return -1; }
  virtual void service() {}
};

}  // namespace qv
