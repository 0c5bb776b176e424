#include "transfer/zmodem_codec.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "devices/crc.h"

namespace qv::zmodem {

namespace {

constexpr uint8_t kCan = 0x18;
constexpr uint8_t kXon = 0x11;
constexpr uint8_t kXoff = 0x13;
constexpr int kCansToCancel = 5;
constexpr char kHexDigits[] = "0123456789abcdef";

// What the sender does with each byte: 0 sends it, 1 escapes it, 2 escapes it
// after "@" only.
enum Escape : uint8_t { kPlain, kAlways, kAfterAt };

constexpr std::array<uint8_t, 256> make_escapes(bool all) {
  std::array<uint8_t, 256> t{};
  for (int b : {0x10, 0x11, 0x13, 0x18, 0x90, 0x91, 0x93, 0x98}) t[b] = kAlways;
  t[0x0D] = t[0x8D] = kAfterAt;
  if (all)
    for (int b = 0; b < 256; ++b)
      if ((b & 0x60) == 0) t[b] = kAlways;
  return t;
}

constexpr auto kEscapes = make_escapes(false);
constexpr auto kEscapesAll = make_escapes(true);

bool is_flow(uint8_t b) { return (b & 0x7F) == kXon || (b & 0x7F) == kXoff; }
bool is_control(uint8_t b) { return (b & 0x60) == 0; }
bool is_frame_end(uint8_t b) { return b >= kCrcE && b <= kCrcW; }

void append_hex_byte(std::string& out, uint8_t b) {
  out += kHexDigits[b >> 4];
  out += kHexDigits[b & 0xF];
}

int hex_value(uint8_t c) {
  c &= 0x7F;
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string_view header_bytes(const Header& h, std::array<char, 5>& five) {
  five[0] = static_cast<char>(h.type);
  for (size_t i = 0; i < 4; ++i) five[i + 1] = static_cast<char>(h.b[i]);
  return {five.data(), five.size()};
}

// The check bytes of what `covered` holds, as they go on the wire before
// escaping: CRC-16 high byte first, CRC-32 complemented and low byte first.
std::string check_bytes(std::string_view covered, bool crc32) {
  std::string out;
  if (crc32) {
    uint32_t c = ~crc32_update(kCrc32Start, covered);
    for (int i = 0; i < 4; ++i) out += static_cast<char>((c >> (8 * i)) & 0xFF);
  } else {
    uint16_t c = crc16(covered);
    out += static_cast<char>(c >> 8);
    out += static_cast<char>(c & 0xFF);
  }
  return out;
}

}  // namespace

Header position_header(uint8_t type, int64_t position) {
  Header h;
  h.type = type;
  auto p = static_cast<uint32_t>(position);
  for (size_t i = 0; i < 4; ++i) h.b[i] = static_cast<uint8_t>(p >> (8 * i));
  return h;
}

Header flags_header(uint8_t type, uint8_t f0, uint8_t f1) {
  Header h;
  h.type = type;
  h.b[3] = f0;
  h.b[2] = f1;
  return h;
}

// One pass that writes straight into the string's room (two bytes a byte at
// the most, cut back to what was written), runs of plain bytes copied whole:
// a file's data is mostly such runs.
void append_escaped(std::string& out, std::string_view bytes, Escaper& e) {
  const auto& table = e.escape_all ? kEscapesAll : kEscapes;
  size_t at = out.size();
  out.resize(at + 2 * bytes.size());
  char* w = out.data() + at;
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto* end = p + bytes.size();
  uint8_t last = e.last;
  while (p < end) {
    const uint8_t* run = p;
    while (p < end && table[*p] == kPlain) ++p;
    if (p > run) {
      std::memcpy(w, run, static_cast<size_t>(p - run));
      w += p - run;
      last = p[-1];
    }
    if (p == end) break;
    uint8_t b = *p++;
    if (table[b] == kAfterAt && (last & 0x7F) != '@') {
      *w++ = static_cast<char>(b);
      last = b;
    } else {
      *w++ = static_cast<char>(kDle);
      last = b ^ 0x40;
      *w++ = static_cast<char>(last);
    }
  }
  e.last = last;
  out.resize(static_cast<size_t>(w - out.data()));
}

void append_hex_header(std::string& out, const Header& h) {
  std::array<char, 5> five;
  std::string_view covered = header_bytes(h, five);
  out += "**";
  out += static_cast<char>(kDle);
  out += static_cast<char>(kHex);
  for (char c : covered) append_hex_byte(out, static_cast<uint8_t>(c));
  uint16_t crc = crc16(covered);
  append_hex_byte(out, static_cast<uint8_t>(crc >> 8));
  append_hex_byte(out, static_cast<uint8_t>(crc & 0xFF));
  out += "\r\x8a";
  // An XON after the header frees a line that an XOFF held, except after the
  // two headers that end an exchange.
  if (h.type != ZACK && h.type != ZFIN) out += static_cast<char>(kXon);
}

void append_bin_header(std::string& out, const Header& h, bool crc32, Escaper& e) {
  std::array<char, 5> five;
  std::string_view covered = header_bytes(h, five);
  out += static_cast<char>(kPad);
  out += static_cast<char>(kDle);
  out += static_cast<char>(crc32 ? kBin32 : kBin16);
  append_escaped(out, covered, e);
  append_escaped(out, check_bytes(covered, crc32), e);
}

void append_subpacket(std::string& out, std::string_view data, uint8_t end, bool crc32,
                      Escaper& e) {
  append_escaped(out, data, e);
  out += static_cast<char>(kDle);
  out += static_cast<char>(end);
  e.last = end;
  std::string check;
  if (crc32) {
    uint32_t c = ~crc32_update(crc32_update(kCrc32Start, data), end);
    for (int i = 0; i < 4; ++i) check += static_cast<char>((c >> (8 * i)) & 0xFF);
  } else {
    uint16_t c = crc16_update(crc16_update(0, data), end);
    check += static_cast<char>(c >> 8);
    check += static_cast<char>(c & 0xFF);
  }
  append_escaped(out, check, e);
  // After a ZCRCW the sender waits: an XON makes sure the answer is not held.
  if (end == kCrcW) out += static_cast<char>(kXon);
}

// ---- Reading ----------------------------------------------------------------

namespace {

using State = Decoder::State;

void to_seek(Decoder& d) {
  d.state = State::Seek;
  d.escaped = false;
  d.have = 0;
}

Got bad_header(Decoder& d) {
  to_seek(d);
  return Got::BadHeader;
}

Got bad_subpacket(Decoder& d) {
  to_seek(d);
  d.data.clear();
  return Got::BadSubpacket;
}

// A ZDLE-escaped byte of a binary header or a check: its value, or -1 while
// it is not complete, -2 for a byte the form does not allow there, -3 for a
// byte that is passed over.
int unescape(Decoder& d, uint8_t b) {
  if (d.escaped) {
    d.escaped = false;
    if (b == kRub0) return 0x7F;
    if (b == kRub1) return 0xFF;
    // CANs in a row are heading for the cancel: each stands for another ZDLE.
    if (b == kCan || is_flow(b) || (d.drop_raw_controls && is_control(b))) {
      d.escaped = true;
      return -3;
    }
    if ((b & 0x60) == 0x40) return b ^ 0x40;
    return -2;
  }
  if (b == kDle) {
    d.escaped = true;
    return -1;
  }
  if (is_flow(b) || (d.drop_raw_controls && is_control(b))) return -3;
  return b;
}

Got finish_hex(Decoder& d) {
  uint8_t bytes[7];
  for (size_t i = 0; i < 7; ++i) {
    int hi = hex_value(d.field[2 * i]), lo = hex_value(d.field[2 * i + 1]);
    if (hi < 0 || lo < 0) return bad_header(d);
    bytes[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  std::string_view covered(reinterpret_cast<const char*>(bytes), 5);
  if (crc16(covered) != (bytes[5] << 8 | bytes[6])) return bad_header(d);
  d.header.type = bytes[0];
  for (size_t i = 0; i < 4; ++i) d.header.b[i] = bytes[i + 1];
  d.format = kHex;
  to_seek(d);
  d.hex_tail = 2;
  return Got::Header;
}

Got finish_bin(Decoder& d) {
  std::string_view covered(reinterpret_cast<const char*>(d.field.data()), 5);
  std::string check = check_bytes(covered, d.crc32);
  if (std::string_view(reinterpret_cast<const char*>(d.field.data()) + 5, check.size()) != check)
    return bad_header(d);
  d.header.type = d.field[0];
  for (size_t i = 0; i < 4; ++i) d.header.b[i] = d.field[i + 1];
  d.format = d.crc32 ? kBin32 : kBin16;
  to_seek(d);
  return Got::Header;
}

Got finish_subpacket(Decoder& d) {
  bool ok;
  if (d.crc32) {
    uint32_t c = ~crc32_update(crc32_update(kCrc32Start, d.data), d.end);
    uint32_t sent = 0;
    for (size_t i = 0; i < 4; ++i) sent |= static_cast<uint32_t>(d.field[i]) << (8 * i);
    ok = c == sent;
  } else {
    uint16_t c = crc16_update(crc16_update(0, d.data), d.end);
    ok = c == (d.field[0] << 8 | d.field[1]);
  }
  d.have = 0;
  d.escaped = false;
  if (!ok) return bad_subpacket(d);
  bool more = d.end == kCrcG || d.end == kCrcQ;
  d.state = more ? State::Data : State::Seek;
  d.data_taken = true;
  return Got::Subpacket;
}

// The bytes that stop a run of plain data: ZDLE and the flow-control bytes,
// and, when the far end escapes them all, every control character.
constexpr std::array<bool, 256> make_stops(bool all_controls) {
  std::array<bool, 256> t{};
  for (int b : {0x18, 0x11, 0x13, 0x91, 0x93}) t[b] = true;
  if (all_controls)
    for (int b = 0; b < 256; ++b)
      if ((b & 0x60) == 0) t[b] = true;
  return t;
}

constexpr auto kStops = make_stops(false);
constexpr auto kStopsAll = make_stops(true);

// The run of plain data bytes from p, taken at once (as far as the longest
// subpacket allows): a file's data is mostly such runs, and a byte at a time
// would be the decoder's whole cost.
//
// A ZDLE with the escaped byte after it is taken here as well when it is a
// plain escape (bits 6 set and 5 clear: no frame end, no DEL escape, no
// CAN): those are the only interruptions of a file's data, one in some
// thirty bytes, and the byte-at-a-time path would cost more than the run.
void take_plain_run(Decoder& d, const uint8_t*& p, const uint8_t* end) {
  const auto& stops = d.drop_raw_controls ? kStopsAll : kStops;
  size_t room = d.max_data + 1 - std::min(d.data.size(), d.max_data + 1);
  const uint8_t* stop = end - p > static_cast<ptrdiff_t>(room) ? p + room : end;
  const uint8_t* from = p;
  while (p < stop) {
    const uint8_t* run = p;
    while (p < stop && !stops[*p]) ++p;
    d.data.append(reinterpret_cast<const char*>(run), static_cast<size_t>(p - run));
    if (p + 1 >= stop || *p != kDle || (p[1] & 0x60) != 0x40) break;
    d.data += static_cast<char>(p[1] ^ 0x40);
    p += 2;
  }
  if (p > from) d.cans = 0;
}

// One byte of a subpacket's data that is not plain.
Got data_byte(Decoder& d, uint8_t b) {
  if (d.escaped) {
    d.escaped = false;
    if (is_frame_end(b)) {
      d.end = b;
      d.state = State::DataCrc;
      d.have = 0;
      return Got::NeedMore;
    }
    int v = b == kRub0 ? 0x7F : b == kRub1 ? 0xFF : -1;
    if (v < 0 && (b == kCan || is_flow(b) || (d.drop_raw_controls && is_control(b)))) {
      d.escaped = true;
      return Got::NeedMore;
    }
    if (v < 0 && (b & 0x60) == 0x40) v = b ^ 0x40;
    if (v < 0) return bad_subpacket(d);
    d.data += static_cast<char>(v);
    return Got::NeedMore;
  }
  if (b == kDle) {
    d.escaped = true;
    return Got::NeedMore;
  }
  if (is_flow(b) || (d.drop_raw_controls && is_control(b))) return Got::NeedMore;
  d.data += static_cast<char>(b);
  return Got::NeedMore;
}

Got seek_byte(Decoder& d, uint8_t b) {
  switch (d.state) {
    case State::Seek:
      if ((b & 0x7F) == kPad) {
        d.state = State::Pad;
        return Got::NeedMore;
      }
      ++d.garbage;
      return Got::NeedMore;
    case State::Pad:
      if ((b & 0x7F) == kPad) return Got::NeedMore;
      if (b == kDle) {
        d.state = State::Format;
        return Got::NeedMore;
      }
      d.state = State::Seek;
      ++d.garbage;
      return Got::NeedMore;
    case State::Format:
      d.have = 0;
      d.escaped = false;
      switch (b & 0x7F) {
        case kHex: d.state = State::Hex; return Got::NeedMore;
        case kBin16: d.crc32 = false, d.state = State::Bin; return Got::NeedMore;
        case kBin32: d.crc32 = true, d.state = State::Bin; return Got::NeedMore;
        default: break;
      }
      // A header form not offered (run-length, variable length): passed over.
      d.state = State::Seek;
      ++d.garbage;
      return Got::NeedMore;
    default: return Got::NeedMore;
  }
}

Got header_byte(Decoder& d, uint8_t b) {
  if (d.state == State::Hex) {
    if (is_flow(b)) return Got::NeedMore;
    if (hex_value(b) < 0) return bad_header(d);
    d.field[d.have++] = b;
    return d.have == 14 ? finish_hex(d) : Got::NeedMore;
  }
  int v = unescape(d, b);
  if (v == -1 || v == -3) return Got::NeedMore;
  if (v == -2) return bad_header(d);
  d.field[d.have++] = static_cast<uint8_t>(v);
  return d.have == (d.crc32 ? 9u : 7u) ? finish_bin(d) : Got::NeedMore;
}

Got crc_byte(Decoder& d, uint8_t b) {
  int v = unescape(d, b);
  if (v == -1 || v == -3) return Got::NeedMore;
  if (v == -2) return bad_subpacket(d);
  d.field[d.have++] = static_cast<uint8_t>(v);
  return d.have == (d.crc32 ? 4u : 2u) ? finish_subpacket(d) : Got::NeedMore;
}

}  // namespace

Got decode(Decoder& d, const uint8_t*& p, const uint8_t* end) {
  if (d.data_taken) {
    d.data.clear();
    d.data_taken = false;
  }
  while (p < end) {
    if (d.state == State::Data && !d.escaped) {
      if (d.hex_tail > 0) {
        uint8_t t = *p & 0x7F;
        if ((d.hex_tail == 2 && t == '\r') || t == '\n') {
          d.hex_tail = t == '\r' ? 1 : 0;
          ++p;
          continue;
        }
        d.hex_tail = 0;
      }
      take_plain_run(d, p, end);
      if (d.data.size() > d.max_data) return bad_subpacket(d);
      if (p == end) break;
    }
    uint8_t b = *p++;
    d.cans = b == kCan ? d.cans + 1 : 0;
    if (d.cans >= kCansToCancel) {
      d.cans = 0;
      to_seek(d);
      return Got::Cancel;
    }
    Got got = Got::NeedMore;
    switch (d.state) {
      case State::Seek:
      case State::Pad:
      case State::Format: got = seek_byte(d, b); break;
      case State::Hex:
      case State::Bin: got = header_byte(d, b); break;
      case State::Data:
        d.hex_tail = 0;
        got = data_byte(d, b);
        if (d.data.size() > d.max_data) got = bad_subpacket(d);
        break;
      case State::DataCrc: got = crc_byte(d, b); break;
    }
    if (got != Got::NeedMore) return got;
  }
  return Got::NeedMore;
}

void expect_data(Decoder& d) {
  d.state = State::Data;
  d.crc32 = d.format == kBin32;
  d.escaped = false;
  d.data.clear();
  if (d.format != kHex) d.hex_tail = 0;
}

void seek_header(Decoder& d) {
  to_seek(d);
  d.data.clear();
}

}  // namespace qv::zmodem
