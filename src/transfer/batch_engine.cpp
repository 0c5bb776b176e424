/*
 * Builds the description sent ahead of a file's data and reads the name and length back out of one
 * that arrives, keeping whatever part of a malformed text can be used.
 */
#include "transfer/batch_engine.h"

#include <algorithm>

namespace qv::batch {

namespace {

constexpr int64_t kLargestSize = int64_t{1} << 62;

}  // namespace

std::string file_info_text(const FileInfo& f) {
  std::string info = f.name;
  info += '\0';
  info += std::to_string(f.size) + " 0 100644 0 " + std::to_string(f.files_left) + " " +
          std::to_string(f.bytes_left);
  info += '\0';
  return info;
}

Offer parse_file_info(std::string_view info) {
  Offer offer;
  size_t nul = info.find('\0');
  offer.name = std::string(info.substr(0, nul));
  if (nul == std::string_view::npos) return offer;
  std::string_view rest = info.substr(nul + 1);
  size_t i = 0;
  while (i < rest.size() && rest[i] == ' ') ++i;
  if (i >= rest.size() || rest[i] < '0' || rest[i] > '9') return offer;
  int64_t size = 0;
  // The length stops at 2^62 however many digits come: testing against a tenth of it first keeps
  // size * 10 from overflowing.
  for (; i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; ++i)
    size = size > kLargestSize / 10 ? kLargestSize
                                    : std::min(kLargestSize, size * 10 + (rest[i] - '0'));
  offer.size = size;
  return offer;
}

}  // namespace qv::batch
