#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// Reads the comma-separated items of the defaults file from a source of
// bytes (-1 at the end).
struct ItemReader {
  std::function<int()> next_byte;
  int peeked = kNothing;

  static constexpr int kNothing = -2;
};

// The next item, at most 255 characters; nothing when the source has ended
// before an item began.
std::optional<std::string> read_item(ItemReader& reader);

// A line of the defaults file without its line end: the label and the value
// in double quotes, separated by a comma.
std::string settings_line(std::string_view label, std::string_view value);

// The first and last line: the marker in double quotes.
std::string settings_marker_line();

// A text as the file can carry it back: a double quote would end the item
// early, so it becomes an apostrophe; the end-of-file mark 26 would end the
// file, so it is left out; the length is cut to 255.
std::string file_safe_text(std::string_view text);

}  // namespace qv
