/*
 * Keeps the text, state and call counts of three printers in arrays indexed by device number less
 * one. Requested faults are thrown as DeviceFailure, misuse by the caller as standard logic
 * errors.
 */
#include "support/fake_printer.h"

#include <stdexcept>
#include <utility>

#include "devices/device_error.h"

namespace qv::test {

size_t FakePrinter::slot(int device) {
  if (device < 1 || device > 3) throw std::out_of_range("no such printer");
  return static_cast<size_t>(device - 1);
}

void FakePrinter::open(int device) {
  if (int number = std::exchange(open_failure_, 0)) throw DeviceFailure{number};
  open_[slot(device)] = true;
  ++opens_[slot(device)];
}

void FakePrinter::write(int device, std::string_view bytes) {
  if (!open_[slot(device)]) throw std::logic_error("write to a printer that is not open");
  ++writes_[slot(device)];
  // The attempt is already counted. A one-time fault goes before the lasting one: with 27 and 24
  // set, writes fail with 27, 24, 24.
  if (int number = std::exchange(write_failure_, 0)) throw DeviceFailure{number};
  if (lasting_failure_) throw DeviceFailure{lasting_failure_};
  output_[slot(device)].append(bytes);
}

void FakePrinter::close(int device) { open_[slot(device)] = false; }

}  // namespace qv::test
