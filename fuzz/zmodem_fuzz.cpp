// The ZMODEM machines against hostile peers.
//
// A hostile sender: the input is a program of steps, each either raw bytes
// (with every ZDLE taken out, so that raw bytes can never make a frame of
// their own), a header, or a subpacket of the file F at the position the
// sender claims, whole or with a byte spoilt; silences and the user's
// cancel between. Whatever comes, the receiver writes only F's own bytes at
// F's own offsets, one write following on from the one before (offsets only
// forward, or back to where an accept put them), never more than came, and
// its buffers stay bounded.
//
// A hostile receiver: random headers (ZRINIT with any flags and buffer,
// ZRPOS anywhere, ZACK, ZSKIP, ZNAK, ZFIN, cancels) and silences. Whatever
// comes, every data subpacket the sender puts out, read back by a decoder,
// carries F's bytes at the position of its ZDATA, which never lies past the
// file's end; its output stays bounded.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_script.h"
#include "transfer/zmodem_receiver.h"
#include "transfer/zmodem_sender.h"

using namespace qv;
using qv::fuzz::check;
using qv::fuzz::Script;
using namespace qv::zmodem;

namespace {

// The file both sides talk about: its byte at offset i is a function of i.
char file_byte(int64_t i) { return static_cast<char>((i * 131 + (i >> 8) * 7 + 3) & 0xFF); }
std::string file_part(int64_t from, size_t n) {
  std::string s(n, '\0');
  for (size_t k = 0; k < n; ++k) s[k] = file_byte(from + static_cast<int64_t>(k));
  return s;
}

void hostile_sender(Script in) {
  Receiver r;
  ReceiverOptions options;
  options.escape_all = in.byte() & 1;
  options.buffer = static_cast<uint16_t>(in.byte() << 4);
  int64_t now = 0;
  receiver_begin(r, now, options);
  Escaper esc;
  esc.escape_all = options.escape_all || (in.byte() & 1);
  bool crc32 = true;
  int64_t claimed = 0;  // where the hostile sender says its data stands
  int64_t accepted_at = -1;
  int64_t written_to = -1;  // the end of the last write
  int64_t fed = 0;
  std::string unread;
  for (int step = 0; step < 4000 && in.more() && r.phase != Receiver::Phase::Done; ++step) {
    std::string bytes;
    uint8_t op = in.byte();
    switch (op % 12) {
      case 0:
      case 1: {  // raw bytes, no ZDLE among them
        size_t n = in.byte() % 64;
        for (size_t k = 0; k < n; ++k) {
          char c = static_cast<char>(in.byte());
          bytes += c == 0x18 ? '*' : c;
        }
        break;
      }
      case 2: {  // a ZDATA header at a position of its choice
        uint8_t how = in.byte();
        claimed = how & 1 ? r.position : how & 2 ? claimed : in.word() % 100000;
        crc32 = how & 4;
        append_bin_header(bytes, position_header(ZDATA, claimed), crc32, esc);
        break;
      }
      case 3:
      case 4:
      case 5: {  // a subpacket of the file at the claimed position
        size_t n = in.byte() * 8u % 2048;
        uint8_t end = static_cast<uint8_t>(kCrcE + in.byte() % 4);
        append_subpacket(bytes, file_part(claimed, n), end, crc32, esc);
        // Spoilt on the way: a byte of it changed, the check no longer holds.
        bool spoil = op % 12 == 5;
        if (spoil) bytes[in.byte() * 17u % bytes.size()] ^= static_cast<char>(1 + in.byte() % 255);
        if (!spoil) claimed += static_cast<int64_t>(n);
        break;
      }
      case 6: {  // a ZFILE with any name and size
        std::string info = "f" + std::to_string(in.byte());
        info += '\0';
        info += std::to_string(in.word());
        append_bin_header(bytes, flags_header(ZFILE, in.byte() % 4), crc32, esc);
        append_subpacket(bytes, info, kCrcW, crc32, esc);
        break;
      }
      case 7: {  // any other header; a ZDATA among them says where the data stands
        auto type = static_cast<uint8_t>(in.byte() % 20);
        Header h = position_header(type, in.word() % 100000);
        if (h.type == ZDATA) claimed = h.position();
        if (in.byte() & 1)
          append_hex_header(bytes, h);
        else
          append_bin_header(bytes, h, crc32, esc);
        break;
      }
      case 8:
        now += in.byte() * int64_t{100000};
        receiver_tick(r, now);
        break;
      case 9:
        if (in.byte() == 0) receiver_cancel(r);
        break;
      case 10: bytes = std::string(5, '\x18'); break;
      default: bytes = "OO"; break;
    }
    fed += static_cast<int64_t>(bytes.size());
    unread += bytes;
    for (int guard = 0; guard < 8 && !unread.empty(); ++guard) {
      size_t used = receiver_input(r, unread, now);
      unread.erase(0, used);
      for (const batch::ReceiverEvent& e : r.events) {
        if (e.kind == batch::ReceiverEvent::Data) {
          check(accepted_at >= 0);
          check(e.offset == (written_to < 0 ? accepted_at : written_to));
          check(e.bytes == file_part(e.offset, e.bytes.size()));
          written_to = e.offset + static_cast<int64_t>(e.bytes.size());
          check(written_to - accepted_at <= fed);
        }
        // A file that ended takes no more data until the next is accepted.
        if (e.kind == batch::ReceiverEvent::FileEnded) written_to = accepted_at = -1;
      }
      r.events.clear();
      check(r.to_send.size() < 4096);
      r.to_send.clear();
      if (r.phase == Receiver::Phase::Decision) {
        accepted_at = in.byte() & 1 ? 0 : in.byte();
        written_to = -1;
        receiver_accept(r, accepted_at, now);
      }
      if (used == 0 && r.phase != Receiver::Phase::Decision) break;
    }
    check(r.dec.data.size() <= kMaxSubpacket + 1);
    check(unread.size() <= 1 << 16);
  }
}

void hostile_receiver(Script in) {
  Sender x;
  int64_t now = 0;
  sender_begin(x, now);
  const int64_t size = in.word() % 200000;
  Decoder reader;  // the sender's output as a receiver would read it
  int64_t frame_at = -1;
  int64_t last_end = 0;             // where the data last read back stopped
  std::vector<int64_t> told = {0};  // the places the receiver has named
  int files = 0;
  for (int step = 0; step < 3000 && in.more() && x.phase != Sender::Phase::Done; ++step) {
    for (int guard = 0; guard < 16; ++guard) {
      batch::SenderNeeds needs = sender_needs(x);
      if (needs == batch::SenderNeeds::NextFile) {
        if (files++ < 3)
          sender_next_file(x, {"F", size, 1, size}, now);
        else
          sender_no_more_files(x, now);
      } else if (needs == batch::SenderNeeds::Data && x.to_send.empty()) {
        // Data only once the line has taken the last of it, as the program
        // gives it.
        int64_t at = data_offset(x);
        check(at >= 0 && at <= size);
        size_t want = data_wanted(x);
        check(want <= kDataChunk);
        check(at + static_cast<int64_t>(want) <= size);
        sender_data(x, file_part(at, want), false, now);
      } else {
        break;
      }
    }
    check(x.to_send.size() < 2 * kDataChunk + 4096);
    const auto* p = reinterpret_cast<const uint8_t*>(x.to_send.data());
    const auto* e = p + x.to_send.size();
    while (p < e) {
      Got got = decode(reader, p, e);
      if (got == Got::Header) {
        frame_at = -1;
        if (reader.header.type == ZDATA) {
          // Forward from where the data stopped, or where the receiver said.
          frame_at = reader.header.position();
          check(frame_at <= size);
          check(frame_at >= last_end ||
                std::find(told.begin(), told.end(), frame_at) != told.end());
          expect_data(reader);
        }
        if (reader.header.type == ZFILE) expect_data(reader);
      }
      if (got == Got::Subpacket && frame_at >= 0) {
        check(reader.data == file_part(frame_at, reader.data.size()));
        frame_at += static_cast<int64_t>(reader.data.size());
        check(frame_at <= size);
        last_end = frame_at;
        if (reader.end == kCrcE || reader.end == kCrcW) frame_at = -1;
      }
    }
    x.to_send.clear();
    x.events.clear();
    // The hostile receiver's turn.
    std::string reply;
    uint8_t op = in.byte();
    switch (op % 8) {
      case 0: {
        uint8_t f0 = in.byte();
        Header h = flags_header(ZRINIT, f0, in.byte());
        h.b[0] = in.byte();
        h.b[1] = in.byte() & 0x7F;
        append_hex_header(reply, h);
        break;
      }
      case 1:
      case 2:
      case 3: {
        int64_t at = in.word() % (size + 2);
        told.push_back(std::min(at, size));
        told.push_back(at);
        append_hex_header(reply, position_header(op % 8 == 3 ? ZACK : ZRPOS, at));
        break;
      }
      case 4: {  // any header: a ZRPOS or ZACK among them names a place too
        auto type = static_cast<uint8_t>(in.byte() % 20);
        int64_t at = in.word();
        told.push_back(std::min(at, size));
        told.push_back(at);
        append_hex_header(reply, position_header(type, at));
        break;
      }
      case 5:
        now += in.byte() * int64_t{100000};
        sender_tick(x, now);
        break;
      case 6:
        for (size_t n = in.byte() % 32; n > 0; --n) reply += static_cast<char>(in.byte());
        break;
      default:
        if (in.byte() == 0) sender_cancel(x);
        break;
    }
    // After the receiver's turn the sender may start a new frame: the
    // reader looks for its header, as a receiver that asked would.
    if (!reply.empty()) sender_input(x, reply, now);
    if (!x.frame_open) seek_header(reader);
    // A new file starts from its beginning.
    if (x.phase == Sender::Phase::NextFile || x.phase == Sender::Phase::Offered) last_end = 0;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Script in{data + 1, data + size};
  if (data[0] & 1)
    hostile_sender(in);
  else
    hostile_receiver(in);
  return 0;
}
