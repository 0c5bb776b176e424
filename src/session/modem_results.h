#pragma once

// The modem's own words among received text. A modem frames each result as
// CR LF, the words, CR LF; found there, a result is the modem speaking, not
// the remote: "NO CARRIER" says the call has ended. Pure: bytes in, the
// results that end in them out, with what it must remember of the bytes
// before (a result can come split between reads, a byte a read on a slow
// line).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/line_record.h"

namespace qv {

struct ModemResult {
  // Where the result's leading CR lies, counted from the start of the bytes
  // just fed: negative when it came in an earlier read.
  int64_t begin = 0;
  size_t end = 0;    // just past its closing LF, in the bytes just fed
  std::string text;  // the whole result, CR LF and all
  bool no_carrier = false;
};

// The longest result line the watch knows: "CONNECT" and up to 24 characters
// of speed and protocol ("CONNECT 115200/ARQ/V42BIS"), framed.
inline constexpr size_t kLongestResult = 2 + 7 + 1 + 24 + 2;

// The results that end within `bytes`, in order.
std::vector<ModemResult> find_modem_results(ResultWatch& watch, std::string_view bytes);

}  // namespace qv
