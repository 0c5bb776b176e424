// What decides where a download starts and what its files are called, both
// read from what a remote sends.
//
// The opening scan: a find begins with the opening's characters where it
// says it does, and cut in two the text gives the same first find, in the
// piece that completes it.
//
// The names: whatever name a sender gives, the name kept is one the drives
// take (8.3, no drive, no path), in capitals, and so is every other name
// made from it.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "devices/dos_names.h"
#include "devices/zmodem_start.h"
#include "fuzz_script.h"
#include "transfer/remote_names.h"

using namespace qv;
using qv::fuzz::check;

namespace {

void check_name(std::string_view remote) {
  std::string kept = dos_name_for(remote);
  DosName parsed;
  check(parse_dos_name(kept, parsed));
  check(parsed.drive == 0);
  check(kept.find_first_of("/\\:") == std::string::npos);
  for (char c : kept) check(!(c >= 'a' && c <= 'z'));
  for (int n : {1, 9, 10, 999, 12345678}) check(parse_dos_name(numbered_name(kept, n), parsed));
}

}  // namespace

// The opening is six characters and twelve digits.
constexpr size_t kOpeningLength = 18;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  check_name(text);
  if (size < 2) return 0;
  // Scanned whole, a find is where the opening's first characters are.
  ZmodemStartScan whole;
  size_t first = find_zmodem_start(whole, text);
  if (first != std::string_view::npos)
    check(text.substr(first, 6) ==
          "**\x18"
          "B00");
  // Cut in two, the same opening is found in the piece that completes it.
  size_t cut = 1 + data[0] % (size - 1);
  ZmodemStartScan pieces;
  size_t a = find_zmodem_start(pieces, text.substr(0, cut));
  if (first == std::string_view::npos) {
    check(a == std::string_view::npos);
    check(find_zmodem_start(pieces, text.substr(cut)) == std::string_view::npos);
  } else if (first + kOpeningLength <= cut) {
    check(a == first);
  } else {
    check(a == std::string_view::npos);
    size_t b = find_zmodem_start(pieces, text.substr(cut));
    check(b == (first >= cut ? first - cut : 0));
  }
  return 0;
}
