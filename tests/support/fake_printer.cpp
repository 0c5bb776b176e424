#include "support/fake_printer.h"

#include <stdexcept>
#include <utility>

#include "devices/device_error.h"

namespace qv::test {

template <typename T>
T& FakePrinter::at(std::array<T, 3>& items, int device) {
  if (device < 1 || device > 3) throw std::out_of_range("no such printer");
  return items[static_cast<size_t>(device - 1)];
}

template <typename T>
const T& FakePrinter::at(const std::array<T, 3>& items, int device) {
  if (device < 1 || device > 3) throw std::out_of_range("no such printer");
  return items[static_cast<size_t>(device - 1)];
}

void FakePrinter::open(int device) {
  if (int number = std::exchange(open_failure_, 0)) throw DeviceFailure{number};
  at(open_, device) = true;
  ++at(opens_, device);
}

void FakePrinter::write(int device, std::string_view bytes) {
  if (!at(open_, device)) throw std::logic_error("write to a printer that is not open");
  ++at(writes_, device);
  if (int number = std::exchange(write_failure_, 0)) throw DeviceFailure{number};
  if (lasting_failure_) throw DeviceFailure{lasting_failure_};
  at(output_, device).append(bytes);
}

void FakePrinter::close(int device) { at(open_, device) = false; }

}  // namespace qv::test
