/*
 * Turns the text settings for parity, data bits and stop bits into one UART line control value,
 * and edits a block in place by character pairs.
 */
#include <algorithm>

#include "devices/ascii.h"
#include "devices/line_backend.h"
#include "session/line_settings.h"

namespace qv {

namespace {

// Parity bits of the line control register by letter; 0 is no parity.
uint8_t parity_bits(std::string_view parity) {
  char letter = parity.empty() ? 'N' : parity[0];
  switch (ascii_upper(letter)) {
    case 'O': return lcr::kParityEnable;
    case 'E': return lcr::kParityEnable | lcr::kEvenParity;
    case 'M': return lcr::kParityEnable | lcr::kStickParity;
    case 'S': return lcr::kParityEnable | lcr::kEvenParity | lcr::kStickParity;
    default: return 0;
  }
}

}  // namespace

// Data bits outside 5-8 cannot be opened at all; the UART then gets 8 bits.
uint8_t line_control_value(std::string_view parity, std::string_view data_bits,
                           std::string_view stop_bits) {
  int bits =
      data_bits.size() == 1 && data_bits[0] >= '5' && data_bits[0] <= '8' ? data_bits[0] - '0' : 8;
  auto value = static_cast<uint8_t>(bits - 5);
  // Parity counts only below 8 data bits: "7" with "E" gives 2 plus the parity bits, "8" with "E"
  // just 3.
  if (bits != 8) value |= parity_bits(parity);
  if (stop_bits == "2") value |= lcr::kTwoStopBits;
  return value;
}

void apply_strip_pairs(const LineSettings& line, std::string& block) {
  int count = std::clamp(line.strip_count, 0, 3);
  // Pairs run in order on the same block, so A to B followed by B to C turns A into C.
  for (int i = 0; i < count; ++i) {
    const StripPair& pair = line.strips[static_cast<size_t>(i)];
    // An empty replacement shortens the block; a longer one gives only its first character.
    if (pair.replacement.empty()) {
      block.erase(std::remove(block.begin(), block.end(), pair.strip_char), block.end());
    } else {
      std::replace(block.begin(), block.end(), pair.strip_char, pair.replacement[0]);
    }
  }
}

}  // namespace qv
