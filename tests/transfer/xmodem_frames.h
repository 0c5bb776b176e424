#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "transfer/xmodem_engine.h"

namespace qv::test {

// The frames a sender makes of a file, one block at least (an empty file
// goes out as one block of NUL bytes).
inline std::string frames_of(const std::string& file) {
  using xmodem::kBlockSize;
  std::string out;
  size_t blocks = file.empty() ? 1 : (file.size() + kBlockSize - 1) / kBlockSize;
  for (size_t b = 0; b < blocks; ++b)
    out += xmodem::build_frame(static_cast<int64_t>(b + 1),
                               file.substr(std::min(file.size(), b * kBlockSize), kBlockSize));
  return out;
}

}  // namespace qv::test
