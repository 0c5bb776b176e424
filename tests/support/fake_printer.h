#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "devices/printer_backend.h"

namespace qv::test {

// A printer that keeps what it was sent, per LPT device, and fails on demand.
class FakePrinter : public PrinterBackend {
 public:
  void open(int device) override;
  void write(int device, std::string_view bytes) override;
  void close(int device) override;

  // What the device has printed so far (kept across open and close).
  const std::string& output(int device = 1) const { return output_[slot(device)]; }
  bool is_open(int device = 1) const { return open_[slot(device)]; }
  int opens(int device = 1) const { return opens_[slot(device)]; }
  int writes(int device = 1) const { return writes_[slot(device)]; }

  // The next open, or the next write, of any device fails with the number
  // (24 time-out, 25 device fault, 27 out of paper).
  void fail_next_open(int number) { open_failure_ = number; }
  void fail_next_write(int number) { write_failure_ = number; }
  // Every write fails with the number until cleared with 0 (a printer left
  // off line).
  void fail_writes(int number) { lasting_failure_ = number; }

 private:
  static size_t slot(int device);  // throws for a device other than 1..3

  std::array<std::string, 3> output_;
  std::array<bool, 3> open_{};
  std::array<int, 3> opens_{};
  std::array<int, 3> writes_{};
  int open_failure_ = 0;
  int write_failure_ = 0;
  int lasting_failure_ = 0;
};

}  // namespace qv::test
