#pragma once

#include <string_view>

namespace qv {

// The printers LPT1: to LPT3: (device 1 to 3). Folding at the line width
// belongs to the device services; a backend passes the bytes on as given.
// Failures are thrown as DeviceFailure: 24 time-out (also a printer that cannot
// be written at all), 25 device fault, 27 out of paper.
class PrinterBackend {
 public:
  virtual ~PrinterBackend() = default;
  virtual void open(int device) = 0;
  virtual void write(int device, std::string_view bytes) = 0;
  virtual void close(int device) = 0;
};

}  // namespace qv
