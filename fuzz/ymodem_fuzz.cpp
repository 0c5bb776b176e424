// The YMODEM machines against hostile peers.
//
// A hostile sender: a program of steps, each raw bytes (with SOH and STX
// taken out, so that raw bytes never start a block of their own), a block 0
// with any name and size, a data block of the file F for a block number of
// its choice (all of one size in a run, so that a number stands for one
// place of F), whole or with a byte spoilt, EOT, CANs, silences. Whatever
// comes, the receiver writes only F's bytes at their own offsets, in order
// from 0, never past the size block 0 gave, and its block stays bounded.
//
// A hostile receiver: random replies and silences. Whatever comes, every
// block the sender puts out is block 0, the empty block 0, or F's bytes for
// its number at the place that number stands for, filled with the end mark.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "devices/crc.h"
#include "fuzz_script.h"
#include "transfer/ymodem_engine.h"

using namespace qv;
using qv::fuzz::check;
using qv::fuzz::Script;
using namespace qv::ymodem;

namespace {

char file_byte(int64_t i) { return static_cast<char>((i * 37 + (i >> 7) + 11) & 0xFF); }
std::string file_part(int64_t from, size_t n) {
  std::string s(n, '\0');
  for (size_t k = 0; k < n; ++k) s[k] = file_byte(from + static_cast<int64_t>(k));
  return s;
}

void hostile_sender(Script in) {
  Receiver r;
  int64_t now = 0;
  receiver_begin(r, now);
  const size_t block = in.byte() & 1 ? kLongBlock : kShortBlock;
  int64_t size = -1;     // as the last accepted block 0 said
  int64_t written = -1;  // the end of the last write; -1: no file open
  std::string unread;
  for (int step = 0; step < 4000 && in.more() && r.phase != Receiver::Phase::Done; ++step) {
    std::string bytes;
    uint8_t op = in.byte();
    switch (op % 10) {
      case 0:
      case 1:
        for (size_t n = in.byte() % 48; n > 0; --n) {
          char c = static_cast<char>(in.byte());
          bytes += c == kSoh || c == kStx ? 'x' : c;
        }
        break;
      case 2: {
        std::string info = in.byte() % 8 == 0 ? "" : "y" + std::to_string(in.byte());
        info += '\0';
        info += std::to_string(in.byte() * 97);
        bytes = build_block(0, info, kShortBlock, '\0');
        break;
      }
      case 3:
      case 4:
      case 5: {
        auto number = static_cast<uint8_t>(in.byte());
        bool spoil = op % 10 == 5;
        int64_t at = (number == 0 ? 0 : number - 1) * static_cast<int64_t>(block);
        std::string b = build_block(number, file_part(at, block), block);
        if (spoil) b[3 + in.byte() % block] ^= static_cast<char>(1 + in.byte() % 255);
        bytes = b;
        break;
      }
      case 6: bytes = std::string(1, kEot); break;
      case 7: bytes = in.byte() & 1 ? "\x18\x18" : "\x18"; break;
      case 8:
        now += in.byte() * int64_t{50000};
        receiver_tick(r, now);
        break;
      default:
        if (in.byte() == 0) receiver_cancel(r);
        break;
    }
    unread += bytes;
    for (int guard = 0; guard < 8 && !unread.empty(); ++guard) {
      size_t used = receiver_input(r, unread, now);
      unread.erase(0, used);
      for (const batch::ReceiverEvent& e : r.events) {
        if (e.kind == batch::ReceiverEvent::Data) {
          check(written >= 0 && e.offset == written);
          // A block numbered 0 can pass for a block 0 without a size; past
          // 255 blocks the numbers wrap and stand for more than one place.
          if (e.offset < 255 * static_cast<int64_t>(block))
            check(e.bytes == file_part(e.offset, e.bytes.size()));
          written = e.offset + static_cast<int64_t>(e.bytes.size());
          if (size >= 0) check(written <= size);
        }
        if (e.kind == batch::ReceiverEvent::FileEnded) written = -1;
      }
      r.events.clear();
      check(r.to_send.size() < 256);
      r.to_send.clear();
      if (r.phase == Receiver::Phase::Decision) {
        size = r.size;
        written = 0;
        receiver_accept(r, 0, now);
      }
      if (used == 0 && r.phase != Receiver::Phase::Decision) break;
    }
    check(r.frame.size() <= 3 + kLongBlock + 2);
  }
}

void hostile_receiver(Script in) {
  Sender x;
  int64_t now = 0;
  sender_begin(x, now);
  const int64_t high = in.byte();
  const int64_t size = high * 300 + in.byte();
  // Every block out is block 0 or F's data at the place it is sent for:
  // looked at after each call, as the place moves with each reply.
  auto check_sent = [&] {
    std::string out = std::exchange(x.to_send, {});
    x.events.clear();
    for (size_t i = 0; i < out.size();) {
      char c = out[i];
      if (c != kSoh && c != kStx) {
        ++i;
        continue;
      }
      size_t len = c == kStx ? kLongBlock : kShortBlock;
      check(i + 5 + len <= out.size());
      std::string_view data = std::string_view(out).substr(i + 3, len);
      uint16_t crc = crc16(data);
      check(static_cast<uint8_t>(out[i + 3 + len]) == crc >> 8);
      check(static_cast<uint8_t>(out[i + 4 + len]) == (crc & 0xFF));
      if (out[i + 1] != 0) {
        int64_t at = x.position;
        size_t real = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(len), size - at));
        check(data.substr(0, real) == file_part(at, real));
        for (size_t k = real; k < len; ++k) check(data[k] == kFill);
      }
      i += 5 + len;
    }
  };
  int files = 0;
  for (int step = 0; step < 3000 && in.more() && x.phase != Sender::Phase::Done; ++step) {
    batch::SenderNeeds needs = sender_needs(x);
    if (needs == batch::SenderNeeds::NextFile) {
      if (files++ < 2)
        sender_next_file(x, {"F", size, 1, size}, now);
      else
        sender_no_more_files(x, now);
    } else if (needs == batch::SenderNeeds::Data) {
      int64_t at = data_offset(x);
      check(at >= 0 && at < size);
      sender_data(x, file_part(at, data_wanted(x)), false, now);
    }
    check_sent();
    std::string reply;
    uint8_t op = in.byte();
    switch (op % 6) {
      case 0: reply = std::string(1, kAck); break;
      case 1: reply = std::string(1, kNak); break;
      case 2: reply = std::string(1, kCrcStart); break;
      case 3:
        now += in.byte() * int64_t{100000};
        sender_tick(x, now);
        break;
      case 4:
        for (size_t n = in.byte() % 8; n > 0; --n) reply += static_cast<char>(in.byte());
        break;
      default:
        if (in.byte() == 0) sender_cancel(x);
        break;
    }
    check_sent();
    // A reply of several bytes (a NAK and then an ACK) is taken a byte at a
    // time, as the machine takes it, each byte's output looked at in turn.
    for (char c : reply) {
      sender_input(x, std::string_view(&c, 1), now);
      check_sent();
    }
    check(x.errors <= kErrorLimit + 1);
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
