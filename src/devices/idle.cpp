#include "devices/devices.h"

namespace qv {

// The pass that called this found no key and no received byte; the clock
// comes back when there may be one (or when a pending deadline is due).
void devices_idle(Devices& dev) { dev.clock->wait_for_input(-1); }

}  // namespace qv
