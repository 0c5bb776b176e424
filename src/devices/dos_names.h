#pragma once

#include <string>
#include <string_view>

namespace qv {

// A DOS file name split into its parts: an optional drive letter, a name of
// 1-8 characters and an extension of 0-3, spelled as given.
struct DosName {
  int drive = 0;  // 0 none (the current drive), 1 A, 2 B, ...
  std::string base;
  std::string ext;
};

// False when text is not a usable name: parts too long or empty, more than
// one point, a character DOS refuses (blanks, path separators, control codes,
// bytes above 126), or wildcards where none are allowed. "NAME." is NAME.
bool parse_dos_name(std::string_view text, DosName& out, bool wildcards = false);

// Whether DOS takes the character in a name (wildcards aside): printable
// ASCII but the blank and the signs it keeps for itself.
bool dos_name_char(char c);

// The name as a host file would be called: base, and a point and the
// extension when there is one.
std::string dos_spelling(const DosName& name);

// Whether a host file name is the DOS name, without regard to case.
bool dos_name_is(std::string_view host_name, const DosName& name);

// Whether a host file name matches a pattern with the DOS wildcards: "*" fills
// the rest of its part with "?", and "?" stands for any character or for the
// blank that pads a short part.
bool dos_pattern_matches(const DosName& pattern, std::string_view host_name);

// 1..3 for "LPT1:" .. "LPT3:" (any case), else 0.
int printer_device_of(std::string_view name);
// 1 or 2 for "COM1:" or "COM2:" (any case), else 0.
int serial_port_of(std::string_view name);
// Whether the name is a device name: letters and digits followed by a colon,
// longer than a drive letter ("COM1:", "LPT2:", "KYBD:").
bool is_device_name(std::string_view name);

}  // namespace qv
