/*
 * Carries line parameters from the defaults to the port: reopen_line sends the string as last
 * stored, so changed parameters need build_param_string first, while set_line_format writes them
 * straight to the UART.
 */
#include "dialing/line_settings.h"

#include "core/places.h"
#include "core/session_state.h"
#include "devices/devices.h"

namespace qv {

void reset_line_settings(SessionState& s) { s.line = s.work.line_default; }

void build_param_string(SessionState& s) {
  const LineSettings& l = s.line;
  // The built-in defaults give "COM1:300,E,7,1,CS,DS"; comm_init brings its own leading comma.
  s.line.param_string = s.work.comm_port + l.baud + "," + l.parity + "," + l.data_bits + "," +
                        l.stop_bits + s.work.comm_init;
}

void reopen_line(SessionState& s) {
  line_close(s.dev);
  line_open(s.dev, s.line.param_string);
  s.term.line_down_told = false;
}

void set_line_format(SessionState& s) {
  uint8_t value = line_control_value(s.line.parity, s.line.data_bits, s.line.stop_bits);
  uart_write(s.dev, s.work.uart_control_register, value);
}

}  // namespace qv
