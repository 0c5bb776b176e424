#pragma once

#include <string>
#include <string_view>

namespace qv {

// The name a file from the far end is kept under. Only the last part of
// the path it was sent with counts (after the last "/" or "\"), leading
// points dropped; that is mapped onto a name the drives take: letters in
// upper case, digits and the signs DOS allows, anything else "_", the part
// before the last point cut to 8 and the part after it to 3. A name with
// nothing left is "NONAME". The result never holds a drive, a path or a
// point but the one before the extension.
std::string dos_name_for(std::string_view remote);

// A name from the far end as the screen may show it: control characters
// (which would move the cursor, sound the bell or start a screen code) as
// "?", and no more than 40 characters ("..." ends one that was longer).
std::string shown_name(std::string_view remote);

// Another name for a file whose name is taken: the number at the end of
// its first part, which is cut to keep 8 ("REPORT.TXT", 1: "REPORT1.TXT";
// "LONGNAME.TXT", 12: "LONGNA12.TXT").
std::string numbered_name(std::string_view name, int number);

}  // namespace qv
