#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qv {

class LineBackend;

inline constexpr size_t kReceiveBufferSize = 4096;
inline constexpr int kLargestBlock = 255;  // what line_waiting reports at most
inline constexpr int kCom1Base = 0x3F8;
inline constexpr int kCom2Base = 0x2F8;
inline constexpr int kLineControlOffset = 3;
inline constexpr int kLineStatusOffset = 5;

// Line status register bits (8250).
namespace lsr {
inline constexpr uint8_t kDataReady = 0x01;
inline constexpr uint8_t kHoldingEmpty = 0x20;
inline constexpr uint8_t kTransmitterEmpty = 0x40;
}  // namespace lsr

// The receive buffer: a ring the backend is drained into in bulk.
struct ReceiveRing {
  std::array<uint8_t, kReceiveBufferSize> bytes{};
  size_t head = 0;   // the oldest byte
  size_t count = 0;  // bytes held
};

struct LineState {
  ReceiveRing received;
  // The port opened by line_open; nullptr while the line is closed. It may
  // have closed itself since (a device that went away).
  LineBackend* backend = nullptr;
  // The port whose bytes the buffer holds while the line is closed.
  const LineBackend* received_from = nullptr;
  uint8_t line_control = 0;  // as last written, break and DLAB bits included
  int base = kCom1Base;      // where the open port's registers answer
  // A failure met while filling the buffer in the background, raised by the
  // next line call of the program (0: none).
  int pending_failure = 0;
  // The rows of the screen the remote writes, as a telnet host is told them.
  int window_rows = 25;
};

}  // namespace qv
