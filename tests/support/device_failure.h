#pragma once

#include "devices/device_error.h"

namespace qv::test {

// The failure number a device call raised, or 0 when it returned normally.
template <typename Call>
int failure_of(Call call) {
  try {
    call();
  } catch (const DeviceError& e) {
    return e.number;
  }
  return 0;
}

}  // namespace qv::test
