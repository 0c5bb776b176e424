#include <algorithm>
#include <cstring>

#include "devices/devices.h"
#include "devices/line_params.h"
#include "devices/line_pump.h"

namespace qv {

namespace {

ReceiveRing& ring(Devices& dev) { return dev.line.received; }

bool port_open(const Devices& dev) { return dev.line.backend && dev.line.backend->is_open(); }

// Drains the port into the free part of the ring: one bulk read, and a second
// when the first filled the free space up to the ring's end.
void top_up(Devices& dev) {
  if (!port_open(dev)) return;
  ReceiveRing& r = ring(dev);
  while (r.count < kReceiveBufferSize) {
    size_t tail = (r.head + r.count) % kReceiveBufferSize;
    size_t room = std::min(kReceiveBufferSize - r.count, kReceiveBufferSize - tail);
    size_t got = dev.line.backend->read(r.bytes.data() + tail, room);
    r.count += got;
    if (got < room) break;
  }
}

void raise_pending(Devices& dev) {
  int number = dev.line.pending_failure;
  if (number == 0) return;
  dev.line.pending_failure = 0;
  raise_failure(dev, number);
}

// The program's own calls top the buffer up only once half of it is free: a
// flood then costs one bulk read every few blocks instead of one per call, and
// the full-buffer XOFF goes out once per refill rather than on every pass. The
// background fill during waits still fills it to the brim.
constexpr size_t kRefillBelow = kReceiveBufferSize / 2;

// What the program's line calls do before they look at the buffer. A failure
// waits behind the bytes that came before it: a device that went away is
// reported after everything it sent has been shown, not in the middle of it.
void refresh(Devices& dev) {
  if (ring(dev).count == 0) raise_pending(dev);
  if (ring(dev).count > kRefillBelow || dev.line.pending_failure != 0) return;
  try {
    top_up(dev);
  } catch (const DeviceFailure& f) {
    if (ring(dev).count > 0) {
      dev.line.pending_failure = f.number;
      return;
    }
    raise_failure(dev, f.number);
  }
}

void forget_received(Devices& dev) {
  ring(dev).head = 0;
  ring(dev).count = 0;
  dev.line.pending_failure = 0;
}

}  // namespace

// The string is checked before anything is closed; a port that opens is then
// set to the word length, stop bits and parity the string asks for.
void line_open(Devices& dev, std::string_view text) {
  std::optional<LineParams> params = parse_line_params(text);
  if (!params) raise_failure(dev, fail::kBadFileName);
  line_close(dev);
  LineBackend* backend = dev.find_port ? dev.find_port(params->port) : nullptr;
  if (!backend) raise_failure(dev, fail::kDeviceUnavailable);
  uint8_t control = line_control_for(*params);
  try {
    backend->open(*params);
    backend->set_line_control(control);
    backend->set_window_rows(dev.line.window_rows);
  } catch (const DeviceFailure& f) {
    backend->close();
    raise_failure(dev, f.number);
  }
  if (backend != dev.line.received_from) forget_received(dev);
  dev.line.backend = backend;
  dev.line.line_control = control;
  // The program picks its registers by the same rule: COM1's for exactly
  // "COM1:", COM2's for anything else.
  dev.line.base = text.starts_with("COM1:") ? kCom1Base : kCom2Base;
}

// What the port had received stays in the buffer, taken in from the port as
// far as it fits, so that reopening the same port with new parameters (the
// call goes on) loses none of it; another port starts with an empty buffer.
void line_close(Devices& dev) {
  LineBackend* backend = dev.line.backend;
  if (!backend) return;
  try {
    top_up(dev);
  } catch (const DeviceFailure&) {
    // A port that went away has nothing more to give.
  }
  dev.line.backend = nullptr;
  dev.line.received_from = backend;
  dev.line.pending_failure = 0;
  backend->close();
}

bool line_is_open(const Devices& dev) { return port_open(dev); }

void line_window_rows(Devices& dev, int rows) {
  dev.line.window_rows = rows;
  if (port_open(dev)) dev.line.backend->set_window_rows(rows);
}

bool line_has_call(Devices& dev) {
  if (!port_open(dev)) return false;
  try {
    return dev.line.backend->call_state() != CallState::None;
  } catch (const DeviceFailure& f) {
    raise_failure(dev, f.number);
  }
}

// The pause is the clock's, so the line goes on filling meanwhile and a
// modem's answer to the hang-up is there when it has been given.
void line_hang_up(Devices& dev) {
  if (!port_open(dev)) return;
  try {
    dev.line.backend->set_dtr(false);
    pause(dev, kHangUpTicks, 0);
    if (port_open(dev)) dev.line.backend->set_dtr(true);
  } catch (const DeviceFailure& f) {
    raise_failure(dev, f.number);
  }
}

int line_waiting(Devices& dev) {
  refresh(dev);
  return static_cast<int>(std::min<size_t>(ring(dev).count, kLargestBlock));
}

int line_free(Devices& dev) {
  refresh(dev);
  return static_cast<int>(kReceiveBufferSize - ring(dev).count);
}

// Takes what is there when fewer than n bytes wait: the program never waits
// on the line here.
std::string line_read(Devices& dev, int n) {
  if (n < 0) raise_failure(dev, fail::kIllegalCall);
  ReceiveRing& r = ring(dev);
  // The bytes asked for are all here (the caller has just seen them
  // waiting): no read of the port, which on a tty costs as much as a frame's
  // worth of protocol.
  if (n == 0 || r.count < static_cast<size_t>(n)) refresh(dev);
  size_t take = std::min<size_t>(static_cast<size_t>(n), r.count);
  std::string out(take, '\0');
  size_t first = std::min(take, kReceiveBufferSize - r.head);
  std::memcpy(out.data(), r.bytes.data() + r.head, first);
  std::memcpy(out.data() + first, r.bytes.data(), take - first);
  r.head = (r.head + take) % kReceiveBufferSize;
  r.count -= take;
  if (r.count == 0) r.head = 0;
  return out;
}

// The bytes in the buffer go first; an empty buffer lets the port fill the
// caller's room at once. A failure the background met waits behind the
// bytes that came before it, as for line_read.
size_t line_take(Devices& dev, char* out, size_t max) {
  ReceiveRing& r = ring(dev);
  if (r.count == 0) {
    raise_pending(dev);
    if (!port_open(dev) || max == 0) return 0;
    try {
      return dev.line.backend->read(reinterpret_cast<uint8_t*>(out), max);
    } catch (const DeviceFailure& f) {
      raise_failure(dev, f.number);
    }
  }
  size_t take = std::min(max, r.count);
  size_t first = std::min(take, kReceiveBufferSize - r.head);
  std::memcpy(out, r.bytes.data() + r.head, first);
  std::memcpy(out + first, r.bytes.data(), take - first);
  r.head = (r.head + take) % kReceiveBufferSize;
  r.count -= take;
  if (r.count == 0) r.head = 0;
  return take;
}

void line_unread(Devices& dev, std::string_view bytes) {
  ReceiveRing& r = ring(dev);
  size_t room = kReceiveBufferSize - r.count;
  if (bytes.size() > room) bytes.remove_prefix(bytes.size() - room);
  r.head = (r.head + kReceiveBufferSize - bytes.size()) % kReceiveBufferSize;
  for (size_t i = 0; i < bytes.size(); ++i)
    r.bytes[(r.head + i) % kReceiveBufferSize] = static_cast<uint8_t>(bytes[i]);
  r.count += bytes.size();
}

// Writing to a line that was never opened (or was closed) is a bad file
// number, as for any channel. A port whose device has gone away since it
// opened takes the text like a UART with its cable pulled: the loss was
// reported once, when the device went.
void line_write(Devices& dev, std::string_view text) {
  if (!dev.line.backend) raise_failure(dev, fail::kBadFileNumber);
  if (!port_open(dev) || text.empty()) return;
  try {
    dev.line.backend->write(text);
  } catch (const DeviceFailure& f) {
    raise_failure(dev, f.number);
  }
}

namespace {

enum class Register { LineControl, LineStatus };

// Only the line control and line status registers of COM1 and COM2 exist for
// the program; other_port is set for the registers of the port not open.
Register decode_register(Devices& dev, int address, bool& other_port) {
  for (int base : {kCom1Base, kCom2Base}) {
    if (address == base + kLineControlOffset || address == base + kLineStatusOffset) {
      other_port = base != dev.line.base;
      return address == base + kLineControlOffset ? Register::LineControl : Register::LineStatus;
    }
  }
  raise_failure(dev, fail::kIllegalCall);
}

uint8_t line_status(Devices& dev) {
  uint8_t status = ring(dev).count > 0 ? lsr::kDataReady : 0;
  bool empty = true;
  if (port_open(dev)) {
    try {
      empty = dev.line.backend->transmitter_empty();
    } catch (const DeviceFailure& f) {
      raise_failure(dev, f.number);
    }
  }
  if (empty) status |= lsr::kHoldingEmpty | lsr::kTransmitterEmpty;
  return status;
}

}  // namespace

bool line_sent(Devices& dev) { return (line_status(dev) & lsr::kTransmitterEmpty) != 0; }

// The port that is not open reads as an empty bus (all ones) and ignores
// writes.
int uart_read(Devices& dev, int address) {
  bool other_port = false;
  Register reg = decode_register(dev, address, other_port);
  if (other_port) return 0xFF;
  return reg == Register::LineControl ? dev.line.line_control : line_status(dev);
}

// Writes to the line status register are ignored, as the 8250 keeps it for
// factory tests. The divisor latch bit is kept but has no meaning here: the
// speed comes from the parameter string.
void uart_write(Devices& dev, int address, int value) {
  bool other_port = false;
  Register reg = decode_register(dev, address, other_port);
  if (value < 0 || value > 255) raise_failure(dev, fail::kIllegalCall);
  if (other_port || reg != Register::LineControl) return;
  dev.line.line_control = static_cast<uint8_t>(value);
  if (!port_open(dev)) return;
  try {
    dev.line.backend->set_line_control(static_cast<uint8_t>(value & 0x7F));
  } catch (const DeviceFailure& f) {
    raise_failure(dev, f.number);
  }
}

// ---- The background ---------------------------------------------------------

void line_fill(Devices& dev) {
  if (dev.line.pending_failure != 0) return;
  try {
    top_up(dev);
  } catch (const DeviceFailure& f) {
    dev.line.pending_failure = f.number;
  }
}

void line_service(Devices& dev) {
  if (!port_open(dev)) return;
  dev.line.backend->service();
  line_fill(dev);
}

}  // namespace qv
