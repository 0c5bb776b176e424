#include "terminal/send_break.h"

#include "core/session_state.h"
#include "devices/devices.h"
#include "devices/line_backend.h"

namespace qv {

Next send_break(SessionState& s) {
  const int reg = s.work.uart_control_register;
  int kept = uart_read(s.dev, reg);
  uart_write(s.dev, reg, kept | lcr::kBreak);
  // The second pause starts only when the first has ended.
  pause(s.dev, kBreakTicks);
  uart_write(s.dev, reg, kept);
  return go(Step::LoopTop);
}

}  // namespace qv
