/*
 * Checks the CRCs, the ZMODEM header and subpacket encoders, and the decoder that finds frames
 * again in a raw byte stream. Most tests build a stream with the append functions, run it through
 * decode_all and compare the outcomes in order. The decoder reads subpackets only after
 * expect_data has been called for a header that carries them, so decode_all makes that call for
 * ZDATA and ZFILE. Escaping is set on both sides: escape_all for the encoder and drop_raw_controls
 * for the decoder.
 */
#include "transfer/zmodem_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/crc.h"

namespace qv::zmodem {
namespace {

// What a decoder makes of a stream fed in pieces cut at the given places:
// each outcome, with the header's type or the subpacket's data and end.
struct Outcome {
  Got got;
  // The header last decoded, recorded for subpackets too, so an outcome also shows which frame it
  // belongs to.
  Header header;
  std::string data;
  uint8_t end = 0;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

// The cuts are offsets into the stream and must rise and stay within it. The decoder is the
// caller's, so its format and data can be looked at afterwards.
std::vector<Outcome> decode_all(Decoder& d, std::string_view stream,
                                const std::vector<size_t>& cuts = {}) {
  std::vector<Outcome> out;
  size_t from = 0;
  std::vector<size_t> ends = cuts;
  ends.push_back(stream.size());
  for (size_t to : ends) {
    const auto* p = reinterpret_cast<const uint8_t*>(stream.data()) + from;
    const auto* e = reinterpret_cast<const uint8_t*>(stream.data()) + to;
    while (p < e) {
      Got got = decode(d, p, e);
      // The next piece starts at the cut wherever p stands, so the decoder must have taken in the
      // whole piece before it asks for more.
      if (got == Got::NeedMore) break;
      out.push_back({got, d.header, got == Got::Subpacket ? d.data : "", d.end});
      // A header whose frame carries data: the subpackets follow.
      if (got == Got::Header && (d.header.type == ZDATA || d.header.type == ZFILE)) expect_data(d);
    }
    from = to;
  }
  return out;
}

std::string every_byte() {
  std::string s;
  for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
  return s;
}

TEST(Crc, KnownChecks) {
  EXPECT_EQ(crc16("123456789"), 0x31C3);  // CRC-16/XMODEM
  EXPECT_EQ(crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(crc32(""), 0u);
  // In pieces as in one: the four-byte steps and the byte steps agree.
  std::string text = every_byte() + every_byte().substr(7);
  // The text is 505 bytes long: 168 pieces of three and one byte over. crc32_update works on the
  // raw running value, and inverting it at the end gives what crc32 returns.
  uint32_t run = kCrc32Start;
  for (size_t i = 0; i < text.size(); i += 3) run = crc32_update(run, text.substr(i, 3));
  EXPECT_EQ(~run, crc32(text));
}

TEST(ZmodemCodec, HexHeadersAsTheSendersWrite) {
  std::string out;
  append_hex_header(out, position_header(ZRQINIT, 0));
  // After "B" come two hex digits of type, eight for the four header bytes and four of CRC, here
  // all zero, then CR, LF with the high bit set, and XON. The literal is split because B would
  // count as another hex digit of \x18.
  EXPECT_EQ(out,
            "**\x18"
            "B00000000000000\r\x8a\x11");
  out.clear();
  append_hex_header(out, flags_header(ZRINIT, kCanFdx | kCanOvio | kCanFc32));
  // Type 01, then the flags 0x23 in the last of the four bytes, then the CRC be50.
  EXPECT_EQ(out,
            "**\x18"
            "B0100000023be50\r\x8a\x11");
  out.clear();
  // ZACK and ZFIN end an exchange: no XON after them.
  append_hex_header(out, position_header(ZFIN, 0));
  EXPECT_EQ(out,
            "**\x18"
            "B0800000000022d\r\x8a");
}

TEST(ZmodemCodec, EscapesWhatTheLinesTakeForThemselves) {
  struct Case {
    std::string in;
    bool all;
    std::string out;
  };
  // An escaped byte is sent as CAN and then the byte with bit 0x40 flipped: 0x11 becomes 0x51,
  // "Q", and 0x91 becomes 0xd1. Without escape_all, a CR is escaped only right after "@" or 0xc0,
  // so "\r" alone passes as it is.
  const std::vector<Case> cases = {
      {"abc", false, "abc"},
      {"\x18", false, "\x18X"},
      {"\x10\x11\x13", false, "\x18P\x18Q\x18S"},
      {"\x90\x91\x93\x98", false, "\x18\xd0\x18\xd1\x18\xd3\x18\xd8"},
      {"\r", false, "\r"},
      {"@\r", false, "@\x18M"},
      {"\xc0\x8d", false, "\xc0\x18\xcd"},
      {"a\r@", false, "a\r@"},
      {std::string("\0\x01\x7f\x80", 4), false, std::string("\0\x01\x7f\x80", 4)},
      {std::string("\0\x01\x1f\x80\x9f a", 7), true,
       "\x18@\x18"
       "A\x18_\x18\xc0\x18\xdf a"},
      // An escaped NUL is sent as "@": the CR after it is escaped too.
      {std::string("\0\r", 2), true, "\x18@\x18M"},
  };
  for (const Case& c : cases) {
    Escaper e;
    e.escape_all = c.all;
    std::string out;
    append_escaped(out, c.in, e);
    EXPECT_EQ(out, c.out) << testing::PrintToString(c.in);
  }
}

TEST(ZmodemCodec, EveryFormAndEveryByteComesBackWhole) {
  for (bool all : {false, true}) {
    for (uint8_t form : {kBin16, kBin32, kHex}) {
      SCOPED_TRACE(std::to_string(form) + (all ? " escape all" : ""));
      Escaper e;
      e.escape_all = all;
      std::string stream = "noise \x11 ";
      // Four different bytes, so a mistake in the byte order shows.
      Header h = position_header(ZDATA, 0x12345678);
      if (form == kHex)
        append_hex_header(stream, h);
      else
        append_bin_header(stream, h, form == kBin32, e);
      std::string data = every_byte() + every_byte();
      // A hex header has no 32-bit form, so its subpackets carry the 16-bit CRC. The first two end
      // codes keep the frame open and kCrcE closes it, so the decoder must go on to the next
      // subpacket by itself.
      append_subpacket(stream, data, kCrcG, form == kBin32, e);
      append_subpacket(stream, "", kCrcQ, form == kBin32, e);
      append_subpacket(stream, "tail@\r", kCrcE, form == kBin32, e);
      Decoder d;
      // Must match the sender: if raw controls were dropped while the sender left some unescaped,
      // data bytes such as 0x01 would vanish.
      d.drop_raw_controls = all;
      std::vector<Outcome> got = decode_all(d, stream);
      ASSERT_EQ(got.size(), 4u);
      EXPECT_EQ(got[0].got, Got::Header);
      EXPECT_EQ(got[0].header, h);
      EXPECT_EQ(got[0].header.position(), 0x12345678u);
      EXPECT_EQ(d.format, form);
      EXPECT_EQ(got[1], (Outcome{Got::Subpacket, h, data, kCrcG}));
      EXPECT_EQ(got[2], (Outcome{Got::Subpacket, h, "", kCrcQ}));
      EXPECT_EQ(got[3], (Outcome{Got::Subpacket, h, "tail@\r", kCrcE}));
    }
  }
}

// The decoder keeps what it has of a header or subpacket between pieces:
// the same outcomes however the stream is cut, at every place.
TEST(ZmodemCodec, CutAtEveryPlaceDecodesTheSame) {
  Escaper e;
  std::string stream;
  append_hex_header(stream, flags_header(ZFILE, kConvBinary));
  append_subpacket(stream,
                   std::string("a.txt\0"
                               "5 0 0",
                               11),
                   kCrcW, false, e);
  append_bin_header(stream, position_header(ZDATA, 0), true, e);
  append_subpacket(stream, "\x18\x11@\r\x7f\xff" + every_byte(), kCrcG, true, e);
  append_subpacket(stream, "end", kCrcE, true, e);
  append_bin_header(stream, position_header(ZEOF, 262), false, e);
  Decoder whole;
  std::vector<Outcome> expected = decode_all(whole, stream);
  // Three headers and three subpackets, in hex, 32-bit and 16-bit frames.
  ASSERT_EQ(expected.size(), 6u);
  for (size_t cut = 1; cut < stream.size(); ++cut) {
    Decoder d;
    ASSERT_EQ(decode_all(d, stream, {cut}), expected) << "cut at " << cut;
  }
  // Two cuts one byte apart leave a single byte as the middle piece.
  for (size_t cut = 1; cut + 1 < stream.size(); cut += 7) {
    Decoder d;
    ASSERT_EQ(decode_all(d, stream, {cut, cut + 1}), expected) << "cut at " << cut;
  }
}

TEST(ZmodemCodec, SpoiltFramesAreRefusedAndTheNextOneFound) {
  Escaper e;
  std::string good_header;
  append_bin_header(good_header, position_header(ZRPOS, 77), true, e);
  std::string data_frame;
  append_bin_header(data_frame, position_header(ZDATA, 0), true, e);
  // Where the header ends and the subpacket begins, so the damage below can be aimed at the data.
  size_t data_at = data_frame.size();
  append_subpacket(data_frame, "hello world", kCrcW, true, e);

  struct Case {
    std::string name;
    std::string stream;
    std::vector<Got> outcomes;
  };
  std::string bad_crc = good_header;
  // The star, CAN, form letter and type take indexes 0 to 3, so this flips a bit in the position
  // and the CRC behind it no longer fits.
  bad_crc[5] ^= 0x01;
  std::string bad_data = data_frame;
  // Turns the first "l" of "hello" into "L".
  bad_data[data_at + 2] ^= 0x20;
  // CAN followed by 0x01 is no valid escape.
  std::string bad_escape = data_frame.substr(0, data_at) + "ab\x18\x01" + "cd";
  std::string hex_bad =
      "**\x18"
      "B09000000zz0000\r\n";
  // After a refusal the decoder goes back to looking for a header, and the rest of the spoilt
  // frame passes without an outcome of its own. A form letter it does not know is passed over in
  // silence. Five CANs in a row are a cancel, even inside data, while four followed by a space are
  // only noise.
  const std::vector<Case> cases = {
      {"header check", bad_crc + good_header, {Got::BadHeader, Got::Header}},
      {"data check", bad_data + good_header, {Got::Header, Got::BadSubpacket, Got::Header}},
      {"escape", bad_escape + good_header, {Got::Header, Got::BadSubpacket, Got::Header}},
      {"hex digits", hex_bad + good_header, {Got::BadHeader, Got::Header}},
      {"unknown form",
       "*\x18"
       "D0000" +
           good_header,
       {Got::Header}},
      {"stray stars", "** ** *" + good_header, {Got::Header}},
      {"five CANs", "xx\x18\x18\x18\x18\x18" + good_header, {Got::Cancel, Got::Header}},
      {"five CANs in data",
       data_frame.substr(0, data_at) + "ab\x18\x18\x18\x18\x18",
       {Got::Header, Got::Cancel}},
      {"four CANs are not", "\x18\x18\x18\x18 " + good_header, {Got::Header}},
  };
  for (const Case& c : cases) {
    Decoder d;
    std::vector<Got> got;
    for (const Outcome& o : decode_all(d, c.stream)) got.push_back(o.got);
    EXPECT_EQ(got, c.outcomes) << c.name;
  }
}

TEST(ZmodemCodec, FlowControlAndNoiseInsideFramesArePassedOver) {
  Escaper e;
  std::string stream;
  append_bin_header(stream, position_header(ZDATA, 0), false, e);
  std::string sub;
  append_subpacket(sub, "abc", kCrcE, false, e);
  // XON, XOFF and XON with the high bit set are escaped when they are data, so raw ones come from
  // flow control and must count neither as data nor in the CRC.
  stream += "\x11" + sub.substr(0, 1) + "\x13\x91" + sub.substr(1);
  Decoder d;
  std::vector<Outcome> got = decode_all(d, stream);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].data, "abc");

  // With every control character escaped, a raw one is line noise.
  Escaper all;
  all.escape_all = true;
  std::string escaped;
  append_bin_header(escaped, position_header(ZDATA, 0), false, all);
  append_subpacket(escaped, std::string("a\0b\rc", 5), kCrcE, false, all);
  std::string noisy;
  // Puts two raw control characters before each "b"; a decoder that kept them would fail the
  // check.
  for (char c : escaped) noisy += std::string(c == 'b' ? "\x01\x02" : "") + c;
  Decoder strict;
  strict.drop_raw_controls = true;
  got = decode_all(strict, noisy);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].data, std::string("a\0b\rc", 5));
}

TEST(ZmodemCodec, ASubpacketLongerThanAllowedIsRefused) {
  Escaper e;
  std::string stream;
  append_bin_header(stream, position_header(ZDATA, 0), true, e);
  append_subpacket(stream, std::string(kMaxSubpacket + 1, 'x'), kCrcG, true, e);
  Decoder d;
  std::vector<Outcome> got = decode_all(d, stream);
  // What is left of the refused subpacket is read as noise, so the count after the second outcome
  // is left open.
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[1].got, Got::BadSubpacket);
  // The buffer may hold one byte over the limit at most, so a subpacket that never ends cannot
  // make it grow.
  EXPECT_LE(d.data.size(), kMaxSubpacket + 1);
}

}  // namespace
}  // namespace qv::zmodem
