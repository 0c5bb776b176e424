// A ZMODEM far end that costs nothing, for the bench: the receiver counts
// the data (to answer a ZCRCQ with the place reached, as a receiver that
// keeps up does) but checks nothing and writes nothing, so that a transfer
// with it shows what our own side alone allows.
//
//   zmodem_ideal receive                   a receiver on standard input and output
//   zmodem_ideal send BYTES [START_FILE]   a sender of BYTES pseudo-random bytes
//
// The sender makes its whole stream (ZDATA, subpackets of 1024 bytes with
// CRC-32, ZEOF) before it starts, writes the time it starts (seconds since
// the epoch) to START_FILE, then writes the stream in large pieces as fast
// as the link takes it. Both end after ZFIN and "OO"; they exit 0 when the
// session ended well.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fd_io.h"
#include "transfer/zmodem_codec.h"

namespace {

using namespace qv::zmodem;
using qv::tools::write_all;

bool send_all(const std::string& s) { return write_all(1, s.data(), s.size()); }

std::string hex(uint8_t type, int64_t pos, uint8_t f0 = 0) {
  std::string out;
  Header h = f0 ? flags_header(type, f0) : position_header(type, pos);
  append_hex_header(out, h);
  return out;
}

// What came, read as a receiver that does no work would: headers found with
// a decoder, a frame's data only counted. `rest` from `at` on is what has
// not been looked at yet.
struct Reader {
  Decoder d;
  char buf[65536];
  std::string rest;
  size_t at = 0;

  bool fill() {
    ssize_t n = read(0, buf, sizeof buf);
    if (n <= 0) return false;
    rest.assign(buf, static_cast<size_t>(n));
    at = 0;
    return true;
  }
  // The next header: its type (and `h`), or -1 at the end.
  int next(Header& h) {
    for (;;) {
      while (at < rest.size()) {
        const auto* start = reinterpret_cast<const uint8_t*>(rest.data());
        const auto* p = start + at;
        Got got = decode(d, p, start + rest.size());
        at = static_cast<size_t>(p - start);
        if (got == Got::Header) {
          h = d.header;
          return h.type;
        }
        if (got == Got::Cancel) return -1;
      }
      if (!fill()) return -1;
    }
  }
  int byte() {
    if (at == rest.size() && !fill()) return -1;
    return static_cast<uint8_t>(rest[at++]);
  }
  // The data of a frame after its ZDATA, counted from `pos`: runs up to the
  // next ZDLE at once, a ZACK for each ZCRCQ and ZCRCW; false at the end.
  bool skip_frame(int64_t pos) {
    for (;;) {
      size_t dle = rest.find(static_cast<char>(kDle), at);
      if (dle == std::string::npos) {
        pos += static_cast<int64_t>(rest.size() - at);
        if (!fill()) return false;
        continue;
      }
      pos += static_cast<int64_t>(dle - at);
      at = dle + 1;
      int c = byte();
      if (c < 0) return false;
      if (c < kCrcE || c > kCrcW) {
        ++pos;  // an escaped data byte
        continue;
      }
      for (int k = 0; k < 4; ++k) {  // the CRC-32 (it asked for them), each byte perhaps escaped
        int b = byte();
        if (b == kDle) b = byte();
        if (b < 0) return false;
      }
      if (c == kCrcQ || c == kCrcW) send_all(hex(ZACK, pos));
      if (c == kCrcE || c == kCrcW) return true;
    }
  }
};

int receive() {
  Reader in;
  if (!send_all(hex(ZRINIT, 0, kCanFdx | kCanOvio | kCanFc32))) return 1;
  Header h;
  for (;;) {
    int type = in.next(h);
    if (type < 0) return 1;
    if (type == ZRQINIT || type == ZEOF) send_all(hex(ZRINIT, 0, kCanFdx | kCanOvio | kCanFc32));
    if (type == ZFILE) send_all(hex(ZRPOS, 0));
    if (type == ZDATA && !in.skip_frame(h.position())) return 1;
    if (type == ZFIN) {
      send_all(hex(ZFIN, 0));
      in.byte();  // "OO"
      in.byte();
      return 0;
    }
  }
}

int send(int64_t bytes, const char* start_file) {
  std::string file(static_cast<size_t>(bytes), '\0');
  uint32_t x = 2463534242u;
  for (char& c : file) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    c = static_cast<char>(x);
  }
  Escaper esc;
  std::string offer, stream;
  append_bin_header(offer, flags_header(ZFILE, kConvBinary), true, esc);
  std::string info = "IDEAL.BIN";
  info += '\0';
  info += std::to_string(bytes) + " 0 100644 0 1 " + std::to_string(bytes);
  info += '\0';
  append_subpacket(offer, info, kCrcW, true, esc);
  append_bin_header(stream, position_header(ZDATA, 0), true, esc);
  for (size_t at = 0; at < file.size() || at == 0; at += 1024) {
    bool last = at + 1024 >= file.size();
    append_subpacket(stream, std::string_view(file).substr(at, 1024), last ? kCrcE : kCrcG, true,
                     esc);
    if (last) break;
  }
  append_bin_header(stream, position_header(ZEOF, bytes), true, esc);

  Reader in;
  if (start_file) {
    std::chrono::duration<double> t = std::chrono::system_clock::now().time_since_epoch();
    if (std::FILE* f = std::fopen(start_file, "w")) {
      std::fprintf(f, "%.6f\n", t.count());
      std::fclose(f);
    }
  }
  std::string opening = "rz\r" + hex(ZRQINIT, 0);
  if (!send_all(opening)) return 1;
  Header h;
  bool sent_data = false;
  for (;;) {
    int type = in.next(h);
    if (type < 0) return 1;
    if (type == ZRINIT && !sent_data) send_all(offer);
    if (type == ZRINIT && sent_data) send_all(hex(ZFIN, 0));
    if (type == ZRPOS && !sent_data) {
      if (h.position() != 0) return 1;  // an ideal line loses nothing
      for (size_t at = 0; at < stream.size(); at += 65536)
        if (!write_all(1, stream.data() + at, std::min<size_t>(65536, stream.size() - at)))
          return 1;
      sent_data = true;
    }
    if (type == ZFIN) return send_all("OO") ? 0 : 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "receive") return receive();
  if (mode == "send" && argc > 2) return send(std::atoll(argv[2]), argc > 3 ? argv[3] : nullptr);
  std::fprintf(stderr, "usage: zmodem_ideal receive | send BYTES\n");
  return 2;
}
