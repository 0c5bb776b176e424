// Any bytes as the records of a dialing directory file: each record reads
// back to the same bytes (but for the unused tail), its page row keeps to
// 79 columns, and the texts and counts taken from it stay within their fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dialing/dialing_directory.h"
#include "dialing/directory_file.h"

using namespace qv;

namespace {

constexpr size_t kUsed = 104;

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (size_t at = 0; at < bytes.size(); at += kRecordLength) {
    std::string_view raw = bytes.substr(at, kRecordLength);
    DirectoryRecord r = decode_record(raw);
    std::string again = encode_record(r);
    check(again.size() == kRecordLength);
    if (raw.size() == kRecordLength) check(again.substr(0, kUsed) == raw.substr(0, kUsed));
    check(entry_line(60, r).size() <= 79);
    check(significant_number(r).size() <= kNumberWidth);
    check(significant_pacing(r).size() <= kPacingWidth);
    int groups = strip_groups(r);
    check(groups >= 0 && groups <= 3);
    std::optional<int> typed = strip_string_groups(r.strips);
    check(!typed || (*typed >= 0 && *typed <= 3));
  }
  return 0;
}
