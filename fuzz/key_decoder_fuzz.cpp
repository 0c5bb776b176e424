// Any bytes a terminal (or a line noise burst through it) may send: the
// decoder must not crash, must hand out only well-formed keys and must keep
// no more than it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "devices/host/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qv::KeyDecoder dec;
  int64_t now = 0;
  size_t fed = 0;
  // Each chunk: one byte of length (low 4 bits) and time step (high 4 bits),
  // then up to 15 bytes of input.
  for (size_t i = 0; i < size;) {
    size_t n = data[i] & 0x0F;
    now += static_cast<int64_t>(data[i] >> 4) * 6000;
    ++i;
    n = n < size - i ? n : size - i;
    qv::feed_keys(dec, std::string_view(reinterpret_cast<const char*>(data + i), n), now);
    fed += n;
    i += n;
    if (data[i - 1] & 1) qv::expire_escape(dec, now);
    if (dec.out.size() - dec.out_pos > 4 * fed + 4) std::abort();
    if ((data[i - 1] & 6) == 0) {
      std::string key = qv::take_decoded_key(dec);
      if (key.size() == 2 ? key[0] != '\0' : key.size() == 1 ? key[0] == '\0' : !key.empty())
        std::abort();
    }
  }
  qv::expire_escape(dec, now + qv::kEscapeDelayUs);
  if (qv::escape_deadline(dec) != -1) std::abort();
  for (std::string key; !(key = qv::take_decoded_key(dec)).empty();)
    if (key.size() == 2 ? key[0] != '\0' : key[0] == '\0') std::abort();
  return 0;
}
