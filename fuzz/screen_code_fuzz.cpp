// Any received sequence and final position through the screen-code decoder:
// no crash, and every action it gives is one the screen can carry out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "devices/screen_model.h"
#include "terminal/screen_code_decoder.h"

using namespace qv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks a final position from 0 to 8; the rest is the sequence.
  const int position = data[0] % 9;
  std::string_view seq(reinterpret_cast<const char*>(data + 1), size - 1);
  ScreenCodeAction a = decode_screen_code(seq, position);
  using Kind = ScreenCodeAction::Kind;
  if (a.kind == Kind::Locate &&
      (a.row < 1 || a.row > kScreenRows || a.col < 1 || a.col > kScreenCols))
    std::abort();
  // Integer division demands three sequence bytes per code: 8 bytes allow two codes, 9 allow
  // three.
  if (a.kind == Kind::Attributes &&
      (a.code_count < 0 || static_cast<size_t>(a.code_count) > seq.size() / 3))
    std::abort();
  for (int i = 0; i < a.code_count; ++i)
    if (a.codes[static_cast<size_t>(i)] > 99) std::abort();
  // Music is a view into the sequence, so a non-empty one must lie wholly inside it.
  if (a.kind == Kind::Music && !a.music.empty() &&
      (a.music.data() < seq.data() || a.music.data() + a.music.size() > seq.data() + seq.size()))
    std::abort();
  // Mode 0 alone may name pages above 0; in modes 1 and 2 both must be 0.
  const int last_page = a.mode == 0 ? kTextPages - 1 : 0;
  if (a.kind == Kind::Mode &&
      (a.mode < 0 || a.mode > 2 || a.colour < 0 || a.colour > 255 || a.write_page < 0 ||
       a.write_page > last_page || a.show_page < 0 || a.show_page > last_page))
    std::abort();
  // A sequence past the length limit must give no action.
  if (seq.size() > kMaxSequence && a.kind != Kind::None) std::abort();
  return 0;
}
