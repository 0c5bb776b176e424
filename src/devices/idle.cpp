#include "devices/devices.h"

namespace qv {

// The pass that called this found no key and no received byte; the clock
// comes back when there may be one (or when a pending deadline is due, the
// caller's own included).
void devices_idle(Devices& dev, int64_t deadline_us) { dev.clock->wait_for_input(deadline_us); }

}  // namespace qv
