// Names and patterns come from the user and from files; none that is taken
// may reach outside a drive directory or break the 8.3 form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "devices/dos_names.h"

namespace {

bool safe(const qv::DosName& name, bool wildcards) {
  if (name.base.empty() || name.base.size() > 8 || name.ext.size() > 3) return false;
  std::string spelled = qv::dos_spelling(name);
  if (spelled == "." || spelled == "..") return false;
  for (char c : spelled) {
    auto code = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || c == ':' || code < 33 || code > 126) return false;
    if (!wildcards && (c == '*' || c == '?')) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  qv::DosName name, pattern;
  if (qv::parse_dos_name(text, name) && !safe(name, false)) std::abort();
  if (qv::parse_dos_name(text, pattern, true)) {
    if (!safe(pattern, true)) std::abort();
    // A pattern without wildcards matches exactly the names equal to it.
    if (qv::parse_dos_name(text, name) && name.drive == 0 &&
        !qv::dos_pattern_matches(pattern, qv::dos_spelling(name)))
      std::abort();
  }
  qv::printer_device_of(text);
  qv::is_device_name(text);
  return 0;
}
