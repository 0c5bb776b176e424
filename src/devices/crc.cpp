/*
 * Advances both running checks through lookup tables that are built at compile time. An update
 * keeps no state of its own: it takes the check so far and returns the next one, so a text fed in
 * pieces gives the same result as in one call. Start values and the final complement are left to
 * the caller.
 */
#include "devices/crc.h"

#include <array>

namespace qv {

namespace {

constexpr std::array<uint16_t, 256> make_crc16_table() {
  std::array<uint16_t, 256> t{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned c = i << 8;
    // Bits shifted past bit 15 stay in c until the cast drops them: for i = 1 the eighth shift
    // gives 0x10000, the XOR 0x11021, and the entry is 0x1021.
    for (int bit = 0; bit < 8; ++bit) c = (c & 0x8000) ? (c << 1) ^ 0x1021 : c << 1;
    t[i] = static_cast<uint16_t>(c);
  }
  return t;
}

// Sixteen tables, so that the 32-bit check takes sixteen bytes a step: a
// transfer over a fast link checks every byte, and one table lookup a byte
// would be its largest cost.
constexpr std::array<std::array<uint32_t, 256>, 16> make_crc32_tables() {
  std::array<std::array<uint32_t, 256>, 16> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    t[0][i] = c;
  }
  // Table k holds the effect of a byte followed by k zero bytes, so table 0 must be complete
  // before this loop.
  for (uint32_t i = 0; i < 256; ++i)
    for (size_t k = 1; k < 16; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  return t;
}

constexpr auto kCrc16 = make_crc16_table();
constexpr auto kCrc32 = make_crc32_tables();

}  // namespace

uint16_t crc16_update(uint16_t crc, uint8_t byte) {
  return static_cast<uint16_t>((crc << 8) ^ kCrc16[((crc >> 8) ^ byte) & 0xFF]);
}

uint16_t crc16_update(uint16_t crc, std::string_view bytes) {
  for (char c : bytes) crc = crc16_update(crc, static_cast<uint8_t>(c));
  return crc;
}

uint32_t crc32_update(uint32_t crc, uint8_t byte) {
  return kCrc32[0][(crc ^ byte) & 0xFF] ^ (crc >> 8);
}

uint32_t crc32_update(uint32_t crc, std::string_view bytes) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t n = bytes.size();
  auto word = [](const uint8_t* q) {
    return static_cast<uint32_t>(q[0]) | static_cast<uint32_t>(q[1]) << 8 |
           static_cast<uint32_t>(q[2]) << 16 | static_cast<uint32_t>(q[3]) << 24;
  };
  for (; n >= 16; n -= 16, p += 16) {
    // The running value overlaps only the first four bytes. The first byte has fifteen after it
    // and so takes table 15, the last takes table 0.
    uint32_t a = crc ^ word(p), b = word(p + 4), c = word(p + 8), d = word(p + 12);
    crc = kCrc32[15][a & 0xFF] ^ kCrc32[14][(a >> 8) & 0xFF] ^ kCrc32[13][(a >> 16) & 0xFF] ^
          kCrc32[12][a >> 24] ^ kCrc32[11][b & 0xFF] ^ kCrc32[10][(b >> 8) & 0xFF] ^
          kCrc32[9][(b >> 16) & 0xFF] ^ kCrc32[8][b >> 24] ^ kCrc32[7][c & 0xFF] ^
          kCrc32[6][(c >> 8) & 0xFF] ^ kCrc32[5][(c >> 16) & 0xFF] ^ kCrc32[4][c >> 24] ^
          kCrc32[3][d & 0xFF] ^ kCrc32[2][(d >> 8) & 0xFF] ^ kCrc32[1][(d >> 16) & 0xFF] ^
          kCrc32[0][d >> 24];
  }
  for (; n > 0; --n) crc = crc32_update(crc, *p++);
  return crc;
}

}  // namespace qv
