// Parameter strings come from the defaults file and the dialing directory.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "devices/line_params.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::optional<qv::LineParams> p = qv::parse_line_params(text);
  // Refusing a string is a valid outcome; only an accepted one has fields to check.
  if (!p) return 0;
  bool sane = qv::is_line_speed(p->baud) &&
              std::string_view("NEOMS").find(p->parity) != std::string_view::npos &&
              p->data_bits >= 5 && p->data_bits <= 8 && (p->stop_bits == 1 || p->stop_bits == 2) &&
              !p->port.empty();
  uint8_t control = qv::line_control_for(*p);
  // The word length bits hold the data bits less five, so 8 data bits must give 3 and 5 must give
  // 0.
  if (!sane || (control & qv::lcr::kWordLengthMask) != p->data_bits - 5) std::abort();
  return 0;
}
