// The telnet layer fed a hostile stream in pieces of every size, with data
// going the other way in between: it must not crash, and neither what it
// decodes nor what it answers may outgrow what came in.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "devices/host/modem/telnet_session.h"

using namespace qv::modem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto s = open_telnet_session();
  s->to_net.clear();
  size_t decoded = 0, answered = 0;
  size_t i = 0;
  while (i < size) {
    size_t piece = 1 + data[i] % 32;
    bool send_back = data[i] & 0x80;
    ++i;
    piece = std::min(piece, size - i);
    telnet_session_receive(*s, reinterpret_cast<const char*>(data + i), piece);
    if (send_back)
      telnet_session_send(*s, std::string(reinterpret_cast<const char*>(data + i), piece));
    i += piece;
    decoded += s->data.size();
    s->data.clear();
    answered += s->to_net.size();
    s->to_net.clear();
  }
  if (decoded > size) std::abort();
  // Every request answers with a few bytes; sent data at most doubles (IAC
  // IAC, CR NUL).
  if (answered > 16 * size + 64) std::abort();
  return 0;
}
