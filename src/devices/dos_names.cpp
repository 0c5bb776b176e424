/*
 * Splits DOS names into drive, base and extension, and tests host file names against them. Host
 * names go through parse_dos_name too, so one that DOS could not spell matches nothing. Patterns
 * are compared as blank-padded directory columns. The device-name tests at the end work on the raw
 * text without the parser.
 */
#include "devices/dos_names.h"

#include "devices/ascii.h"

namespace qv {

namespace {

bool allowed_char(char c, bool wildcards) {
  if (c == '*' || c == '?') return wildcards;
  return dos_name_char(c);
}

bool valid_part(std::string_view part, size_t longest, bool wildcards) {
  if (part.size() > longest) return false;
  for (char c : part)
    if (!allowed_char(c, wildcards)) return false;
  return true;
}

// The part as the 8 or 3 columns of a directory entry, upper case, with "*"
// turned into "?" up to the end of the part.
std::string columns(std::string_view part, size_t width) {
  std::string out(width, ' ');
  for (size_t i = 0; i < part.size() && i < width; ++i) {
    if (part[i] == '*') {
      for (size_t j = i; j < width; ++j) out[j] = '?';
      break;
    }
    out[i] = ascii_upper(part[i]);
  }
  return out;
}

// Both strings must have the same width, since name is indexed by the length of pattern.
bool columns_match(const std::string& pattern, const std::string& name) {
  for (size_t i = 0; i < pattern.size(); ++i)
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  return true;
}

}  // namespace

bool dos_name_char(char c) {
  auto u = static_cast<unsigned char>(c);
  if (u <= 32 || u >= 127 || c == '*' || c == '?') return false;
  // The point is refused as well, so parse_dos_name has to cut the name at it before it checks the
  // parts.
  static constexpr std::string_view kRefused = "\"+,./:;<=>[\\]|";
  return kRefused.find(c) == std::string_view::npos;
}

bool parse_dos_name(std::string_view text, DosName& out, bool wildcards) {
  // Cleared first so that nothing of an earlier name survives; after a failure the drive may be
  // set while base and ext are still empty.
  out = DosName{};
  if (text.size() >= 2 && text[1] == ':' && is_ascii_alpha(text[0])) {
    out.drive = ascii_upper(text[0]) - 'A' + 1;
    text.remove_prefix(2);
  }
  std::string_view base = text, ext;
  if (auto point = text.find('.'); point != std::string_view::npos) {
    base = text.substr(0, point);
    ext = text.substr(point + 1);
    if (ext.find('.') != std::string_view::npos) return false;
  }
  // An empty extension passes but an empty base does not, so ".TXT" is refused.
  if (base.empty() || !valid_part(base, 8, wildcards) || !valid_part(ext, 3, wildcards))
    return false;
  out.base = base;
  out.ext = ext;
  return true;
}

std::string dos_spelling(const DosName& name) {
  return name.ext.empty() ? name.base : name.base + "." + name.ext;
}

bool dos_name_is(std::string_view host_name, const DosName& name) {
  DosName host;
  // Wildcards are off here, so a host name that contains "*" or "?" is never equal to a DOS name.
  return parse_dos_name(host_name, host) && host.drive == 0 &&
         ascii_equal_ignoring_case(host.base, name.base) &&
         ascii_equal_ignoring_case(host.ext, name.ext);
}

bool dos_pattern_matches(const DosName& pattern, std::string_view host_name) {
  DosName host;
  if (!parse_dos_name(host_name, host) || host.drive != 0) return false;
  return columns_match(columns(pattern.base, 8), columns(host.base, 8)) &&
         columns_match(columns(pattern.ext, 3), columns(host.ext, 3));
}

int printer_device_of(std::string_view name) {
  // Exactly five characters, which refuses "LPT1" and "LPT10:" and keeps the indexing below in
  // range.
  if (name.size() != 5 || !ascii_equal_ignoring_case(name.substr(0, 3), "LPT") || name[4] != ':')
    return 0;
  return name[3] >= '1' && name[3] <= '3' ? name[3] - '0' : 0;
}

int serial_port_of(std::string_view name) {
  if (name.size() != 5 || !ascii_equal_ignoring_case(name.substr(0, 3), "COM") || name[4] != ':')
    return 0;
  return name[3] == '1' || name[3] == '2' ? name[3] - '0' : 0;
}

bool is_device_name(std::string_view name) {
  // "A:" is too short and stays a drive.
  if (name.size() < 3 || name.back() != ':') return false;
  for (char c : name.substr(0, name.size() - 1))
    if (!is_ascii_alnum(c)) return false;
  return true;
}

}  // namespace qv
