/*
 * Throws a DeviceError made of the number, dev's current place and the detail.
 */
#include <utility>

#include "devices/devices.h"

namespace qv {

void raise_failure(const Devices& dev, int number, std::string detail) {
  throw DeviceError{number, dev.place, std::move(detail)};
}

}  // namespace qv
