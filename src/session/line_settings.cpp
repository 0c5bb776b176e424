#include "session/line_settings.h"

#include <string>

#include "core/places.h"
#include "core/session_state.h"
#include "devices/control_chars.h"
#include "devices/devices.h"

namespace qv {

namespace {

// A binary transmission or a file transfer (XMODEM, YMODEM, ZMODEM) runs
// with 8 data bits and no parity from its start to its end, whatever resets
// the format meanwhile (a capture that ends, new parameters, the defaults
// applied again): on a line set to 7 bits every byte after that would lose
// bit 7.
bool eight_bit_transfer_runs(const SessionState& s) {
  const TransmitState& t = s.transmit;
  bool sending = t.active && t.mode != TransmitMode::Plain && t.mode != TransmitMode::Paced;
  bool receiving = s.capture.xmodem || s.capture.batch != BatchProtocol::None;
  return sending || (s.capture.active && receiving);
}

}  // namespace

void reset_line_settings(SessionState& s) { s.line = s.work.line_default; }

void build_param_string(SessionState& s) {
  const LineSettings& l = s.line;
  s.line.param_string = s.work.comm_port + l.baud + "," + l.parity + "," + l.data_bits + "," +
                        l.stop_bits + s.work.comm_init;
}

void reopen_line(SessionState& s) {
  line_close(s.dev);
  line_open(s.dev, s.line.param_string);
  line_opened(s);
}

void line_opened(SessionState& s) {
  if (eight_bit_transfer_runs(s)) set_eight_bit_format(s);
  line_seen_open(s);
  ++s.line_status.openings;
  s.line_status.results = {};
}

std::vector<ModemResult> watch_received(SessionState& s, std::string_view received) {
  return find_modem_results(s.line_status.results, received);
}

bool call_ended(SessionState& s, std::string_view received) {
  bool no_carrier = false;
  for (const ModemResult& r : watch_received(s, received)) no_carrier |= r.no_carrier;
  return no_carrier || !line_is_open(s.dev);
}

void set_line_format(SessionState& s, std::string_view parity, std::string_view data_bits,
                     std::string_view stop_bits) {
  uint8_t value = line_control_value(parity, data_bits, stop_bits);
  uart_write(s.dev, s.work.uart_control_register, value);
}

void restore_line_format(SessionState& s) {
  if (eight_bit_transfer_runs(s)) return set_eight_bit_format(s);
  set_line_format(s, s.line.parity, s.line.data_bits, s.line.stop_bits);
}

void set_eight_bit_format(SessionState& s) { set_line_format(s, "N", "8", s.line.stop_bits); }

void send_xoff(SessionState& s) {
  PlaceScope at(s.dev, place::kFlowControl);
  s.line_status.xoff_sent = true;
  if (line_is_open(s.dev)) line_write(s.dev, std::string(1, kXoffChar));
}

void send_xon_if_owed(SessionState& s) {
  if (!s.line_status.xoff_sent) return;
  s.line_status.xoff_sent = false;
  PlaceScope at(s.dev, place::kFlowControl);
  if (line_is_open(s.dev)) line_write(s.dev, std::string(1, kXonChar));
}

bool line_down_untold(SessionState& s) {
  if (s.line_status.down_told) return false;
  s.line_status.down_told = true;
  return true;
}

void line_seen_open(SessionState& s) { s.line_status.down_told = false; }

}  // namespace qv
