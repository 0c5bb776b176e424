#pragma once

#include "devices/devices.h"
#include "devices/file_system.h"

namespace qv {

// Shared by the channel services and the directory services.

// The disks; 71 when the host gave none.
FileSystem& disks(Devices& dev);

// Runs a backend call and gives its failure the place of the service.
template <typename Call>
auto on_disk(Devices& dev, Call call) -> decltype(call(disks(dev))) {
  FileSystem& fs = disks(dev);
  try {
    return call(fs);
  } catch (const DeviceFailure& failure) {
    raise_failure(dev, failure.number, failure.detail);
  }
}

// The channel (1..3) holding the file, other than except, or 0.
int channel_holding(const Devices& dev, const FileId& id, int except = 0);

}  // namespace qv
