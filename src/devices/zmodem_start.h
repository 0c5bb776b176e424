#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qv {

// The opening a ZMODEM sender makes (its ZRQINIT, a hex header: "**", ZDLE,
// "B", "00" and twelve hex digits whose check must hold), looked for in
// received text a piece at a time, whatever screen mode shows the text. Two
// stars alone, or any near miss, are text.
struct ZmodemStartScan {
  uint8_t matched = 0;  // characters of the opening seen so far
  uint8_t digits[12] = {};
};

// Where the opening began in `bytes` (0 when it began in an earlier piece),
// once it is complete in this one; npos while it is not. The scan starts
// afresh after a find.
size_t find_zmodem_start(ZmodemStartScan& scan, std::string_view bytes);

}  // namespace qv
