/*
 * Reworks file names as plain text, without touching a drive: one function makes a name DOS can
 * take, one makes a name fit to display, and one makes a variant for a name already taken. The
 * last splits at the first point, so it expects the single-point form that the first returns.
 */
#include "transfer/remote_names.h"

#include "devices/ascii.h"
#include "devices/dos_names.h"

namespace qv {

namespace {

constexpr size_t kBaseLength = 8;
constexpr size_t kExtLength = 3;

std::string mapped(std::string_view part, size_t longest) {
  std::string out;
  for (char c : part) {
    if (out.size() == longest) break;
    out += dos_name_char(c) ? ascii_upper(c) : '_';
  }
  return out;
}

}  // namespace

std::string dos_name_for(std::string_view remote) {
  size_t slash = remote.find_last_of("/\\");
  if (slash != std::string_view::npos) remote.remove_prefix(slash + 1);
  while (!remote.empty() && remote.front() == '.') remote.remove_prefix(1);
  std::string_view base = remote, ext;
  // Leading points are gone by now, so ".profile" gives "PROFILE" and not "NONAME.PRO". Splitting
  // at the last point turns "archive.tar.gz" into "ARCHIVE_.GZ".
  if (size_t point = remote.rfind('.'); point != std::string_view::npos) {
    base = remote.substr(0, point);
    ext = remote.substr(point + 1);
  }
  std::string name = mapped(base, kBaseLength);
  if (name.empty()) name = "NONAME";
  std::string extension = mapped(ext, kExtLength);
  return extension.empty() ? name : name + "." + extension;
}

std::string shown_name(std::string_view remote) {
  constexpr size_t kLongest = 40;
  std::string out;
  for (char c : remote.substr(0, kLongest)) {
    // Where char is signed, bytes from 128 up would compare as below 32 and show as "?" without
    // this cast.
    auto u = static_cast<unsigned char>(c);
    out += u < 32 || u == 127 ? '?' : c;
  }
  if (remote.size() > kLongest) out += "...";
  return out;
}

std::string numbered_name(std::string_view name, int number) {
  size_t point = name.find('.');
  std::string_view base = name.substr(0, point);
  std::string_view rest = point == std::string_view::npos ? "" : name.substr(point);
  std::string digits = std::to_string(number);
  // The test keeps the unsigned subtraction from wrapping when the number has more than 8 digits.
  size_t keep = digits.size() >= kBaseLength ? 0 : kBaseLength - digits.size();
  return std::string(base.substr(0, keep)) + digits.substr(0, kBaseLength) + std::string(rest);
}

}  // namespace qv
