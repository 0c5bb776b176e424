/*
 * Converts settings to and from the quoted, comma-separated text of the defaults file. Reading
 * looks one byte ahead through the reader's peeked slot; writing escapes nothing, so texts must go
 * through file_safe_text before settings_line.
 */
#include "settings/settings_items.h"

#include "settings/settings.h"

namespace qv {

namespace {

constexpr int kQuote = '"';
constexpr char kEndMark = 26;  // reading stops at it

int peek(ItemReader& r) {
  if (r.peeked == ItemReader::kNothing) r.peeked = r.next_byte();
  return r.peeked;
}

int take(ItemReader& r) {
  int c = peek(r);
  r.peeked = ItemReader::kNothing;
  return c;
}

// Characters past the limit are dropped but still consumed, so an overlong item does not spill
// into the next.
void keep(std::string& item, int c) {
  if (item.size() < kMaxSettingText) item += static_cast<char>(c);
}

// A comma or a line end (CR, LF or CR LF) after an item is part of it.
bool take_separator(ItemReader& r) {
  int c = peek(r);
  if (c == ',') {
    take(r);
    return true;
  }
  if (c == '\r') {
    take(r);
    if (peek(r) == '\n') take(r);
    return true;
  }
  if (c == '\n') {
    take(r);
    return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> read_item(ItemReader& r) {
  while (peek(r) == ' ') take(r);
  if (peek(r) < 0) return std::nullopt;
  std::string item;
  if (peek(r) == kQuote) {
    take(r);
    for (int c = take(r); c >= 0 && c != kQuote; c = take(r)) keep(item, c);
    while (peek(r) == ' ') take(r);
    // The separator is optional here: "a"b reads as a, then b.
    take_separator(r);
    return item;
  }
  while (peek(r) >= 0 && !take_separator(r)) keep(item, take(r));
  // A separator met at once gives an empty item: a,,b reads as a, empty, b.
  return item;
}

std::string settings_line(std::string_view label, std::string_view value) {
  std::string line = "\"";
  line += label;
  line += "\",\"";
  line += value;
  line += '"';
  return line;
}

std::string settings_marker_line() {
  std::string line(1, kQuote);
  line.append(kFileMarker).push_back(kQuote);
  return line;
}

std::string file_safe_text(std::string_view text) {
  // Cut before the marks are erased, so they count towards the limit.
  std::string safe(text.substr(0, kMaxSettingText));
  std::erase(safe, kEndMark);
  for (char& c : safe) {
    if (c == kQuote) c = '\'';
  }
  return safe;
}

}  // namespace qv
