#include "devices/devices.h"

namespace qv {

void raise_failure(const Devices& dev, int number) { throw DeviceError{number, dev.place}; }

}  // namespace qv
