#pragma once

// ZMODEM on the wire, as its published description lays it out: the three
// header forms (hex, binary with CRC-16, binary with CRC-32), the data
// subpackets and their four ends, the ZDLE escaping and the cancel. The
// decoder is a byte-fed state machine that can be cut anywhere: what it has
// seen of a header or subpacket waits for the next piece.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv::zmodem {

inline constexpr uint8_t kPad = '*';    // ZPAD, before every header
inline constexpr uint8_t kDle = 0x18;   // ZDLE, the escape (CAN's code)
inline constexpr uint8_t kBin16 = 'A';  // ZBIN
inline constexpr uint8_t kHex = 'B';    // ZHEX
inline constexpr uint8_t kBin32 = 'C';  // ZBIN32

// Frame types.
enum Type : uint8_t {
  ZRQINIT,
  ZRINIT,
  ZSINIT,
  ZACK,
  ZFILE,
  ZSKIP,
  ZNAK,
  ZABORT,
  ZFIN,
  ZRPOS,
  ZDATA,
  ZEOF,
  ZFERR,
  ZCRC,
  ZCHALLENGE,
  ZCOMPL,
  ZCAN,
  ZFREECNT,
  ZCOMMAND,
  ZSTDERR,
};

// The ends of a data subpacket (after ZDLE), and the escapes of DEL and 255.
inline constexpr uint8_t kCrcE = 'h';  // the frame ends; no answer
inline constexpr uint8_t kCrcG = 'i';  // the frame goes on; no answer
inline constexpr uint8_t kCrcQ = 'j';  // the frame goes on; ZACK wanted
inline constexpr uint8_t kCrcW = 'k';  // the frame ends; ZACK wanted
inline constexpr uint8_t kRub0 = 'l';
inline constexpr uint8_t kRub1 = 'm';

// ZRINIT's ZF0: what the receiver can do.
inline constexpr uint8_t kCanFdx = 0x01;   // full duplex
inline constexpr uint8_t kCanOvio = 0x02;  // takes data while it writes the disk
inline constexpr uint8_t kCanFc32 = 0x20;  // CRC-32 frames
inline constexpr uint8_t kEscCtl = 0x40;   // wants every control character escaped
// ZSINIT's ZF0: the sender wants the same of what it is sent.
inline constexpr uint8_t kTescCtl = 0x40;
// ZFILE's ZF0: the conversion asked for.
inline constexpr uint8_t kConvBinary = 1;  // ZCBIN
inline constexpr uint8_t kConvResume = 3;  // ZCRESUM: go on from the end of a file there

inline constexpr size_t kMaxSubpacket = 8192;  // the longest data a subpacket may carry
inline constexpr size_t kMaxAttn = 32;

// Type and four bytes: a file position (ZP0 low .. ZP3 high), or flags
// (ZF3 .. ZF0, ZF0 last).
struct Header {
  uint8_t type = 0;
  std::array<uint8_t, 4> b{};
  uint32_t position() const {
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
  }
  uint8_t f0() const { return b[3]; }
  uint8_t f1() const { return b[2]; }
  friend bool operator==(const Header&, const Header&) = default;
};

Header position_header(uint8_t type, int64_t position);
Header flags_header(uint8_t type, uint8_t f0, uint8_t f1 = 0);

// What the sending side escapes: ZDLE, DLE, XON and XOFF with either parity,
// a CR after "@" (a network's command escape), and with escape_all every
// control character. The last byte sent is kept for the "@" rule.
struct Escaper {
  bool escape_all = false;
  uint8_t last = 0;
};

void append_escaped(std::string& out, std::string_view bytes, Escaper& e);
void append_hex_header(std::string& out, const Header& h);
void append_bin_header(std::string& out, const Header& h, bool crc32, Escaper& e);
void append_subpacket(std::string& out, std::string_view data, uint8_t end, bool crc32, Escaper& e);

// ---- Reading ----------------------------------------------------------------

enum class Got {
  NeedMore,      // everything given has been taken
  Header,        // a header passed its check: `header`, `format`
  Subpacket,     // a subpacket passed its check: `data`, `end`
  BadHeader,     // a header that failed its check or its form
  BadSubpacket,  // a subpacket that failed its check, escaping or length
  Cancel,        // five CANs in a row
};

struct Decoder {
  enum class State { Seek, Pad, Format, Hex, Bin, Data, DataCrc };
  State state = State::Seek;
  // Settings: unescaped control characters dropped as noise (the far end
  // was asked to escape them all); the longest subpacket taken.
  bool drop_raw_controls = false;
  size_t max_data = kMaxSubpacket;

  // The outcome of the last Header or Subpacket.
  Header header;
  uint8_t format = 0;
  std::string data;
  uint8_t end = 0;
  // Bytes passed over while looking for a header; the caller sets it back.
  int64_t garbage = 0;

  // Working state.
  bool crc32 = false;
  bool escaped = false;     // a ZDLE was the last byte
  int cans = 0;             // CANs in a row
  int hex_tail = 0;         // the CR and LF after a hex header may still come
  bool data_taken = false;  // the last Subpacket's data goes when decoding goes on
  std::array<uint8_t, 16> field{};
  size_t have = 0;  // bytes of `field` collected
};

// Takes bytes from p until something is complete or end is reached.
Got decode(Decoder& d, const uint8_t*& p, const uint8_t* end);
// After a header whose frame carries data subpackets: the next bytes are one.
void expect_data(Decoder& d);
// Whatever comes next is passed over up to a header.
void seek_header(Decoder& d);

}  // namespace qv::zmodem
