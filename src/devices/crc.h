#pragma once

#include <cstdint>
#include <string_view>

namespace qv {

// The two checks of the file-transfer protocols. CRC-16 is the CCITT
// polynomial as XMODEM-CRC, YMODEM and ZMODEM's 16-bit frames use it (no
// reflection, starting at 0, sent high byte first); CRC-32 is the one of
// Ethernet and ZMODEM's 32-bit frames (reflected, starting at all ones, sent
// complemented, low byte first). Both go on from a running value, so a frame
// can be checked in pieces as it arrives.
uint16_t crc16_update(uint16_t crc, std::string_view bytes);
uint16_t crc16_update(uint16_t crc, uint8_t byte);
inline uint16_t crc16(std::string_view bytes) { return crc16_update(0, bytes); }

inline constexpr uint32_t kCrc32Start = 0xFFFFFFFFu;
uint32_t crc32_update(uint32_t crc, std::string_view bytes);
uint32_t crc32_update(uint32_t crc, uint8_t byte);
// The finished check of a whole text: the running value complemented.
inline uint32_t crc32(std::string_view bytes) { return ~crc32_update(kCrc32Start, bytes); }

}  // namespace qv
