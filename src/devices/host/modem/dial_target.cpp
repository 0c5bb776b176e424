/*
 * Turns dialed text into a host, a port and a raw flag. resolve_dial_number parses anything that
 * is not a telephone number directly as a host; a telephone number is first translated through the
 * phone book and the result parsed the same way. The checks concern form only, so a target that
 * passes may still not exist. Text that fails them, or a number without an entry, gives nullopt.
 */
#include "devices/host/modem/dial_target.h"

#include <algorithm>
#include <fstream>

#include "devices/ascii.h"

namespace qv::modem {

namespace {

// A phone book is a few lines; a path to something endless reads no further.
constexpr size_t kPhoneBookMax = 1 << 20;

// Punctuation drops out, so "555-1234" and "(555) 1234" both become "5551234".
std::string digits_of(std::string_view text) {
  std::string digits;
  for (char c : text)
    if (is_ascii_digit(c)) digits += c;
  return digits;
}

bool valid_port(std::string_view text, int& port) {
  // Five digits at most keep the value within 99999, so it cannot overflow before the range check;
  // port is written only on success.
  if (text.empty() || text.size() > 5) return false;
  int value = 0;
  for (char c : text) {
    if (!is_ascii_digit(c)) return false;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > 65535) return false;
  port = value;
  return true;
}

bool valid_name(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  return std::all_of(host.begin(), host.end(),
                     [](char c) { return is_ascii_alnum(c) || c == '.' || c == '-' || c == '_'; });
}

// Checks length and characters, not structure: ":::" passes here and is left for the look-up to
// reject.
bool valid_ipv6(std::string_view host) {
  if (host.empty() || host.size() > 45) return false;
  return std::all_of(host.begin(), host.end(),
                     [](char c) { return is_ascii_xdigit(c) || c == ':' || c == '.' || c == '%'; });
}

}  // namespace

bool is_phone_number(std::string_view number) {
  bool digit = false;
  for (char c : number) {
    if (is_ascii_digit(c)) {
      digit = true;
    } else if (c != ' ' && c != '-' && c != ',' && c != '(' && c != ')') {
      return false;
    }
  }
  return digit;
}

std::optional<DialTarget> parse_host_target(std::string_view text) {
  DialTarget target;
  text = trim_ascii_space(text);
  if (!text.empty() && text.front() == kRawTcpMarker) {
    target.raw = true;
    text = trim_ascii_space(text.substr(1));
  }
  std::string_view host = text;
  // Brackets separate the address's own colons from the port's: "[::1]:2323" gives host "::1" and
  // port 2323. With nothing after the bracket the default port stays.
  if (!text.empty() && text.front() == '[') {
    size_t close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = text.substr(1, close - 1);
    std::string_view rest = text.substr(close + 1);
    if (!rest.empty() && (rest.front() != ':' || !valid_port(rest.substr(1), target.port)))
      return std::nullopt;
    if (!valid_ipv6(host)) return std::nullopt;
  } else if (std::count(text.begin(), text.end(), ':') > 1) {
    // Several colons without brackets leave no way to tell a port apart, so the whole text is the
    // address.
    if (!valid_ipv6(host)) return std::nullopt;
  } else {
    size_t colon = text.find(':');
    if (colon != std::string_view::npos) {
      host = text.substr(0, colon);
      // A colon promises a port: "host:" is refused rather than given the default.
      if (!valid_port(text.substr(colon + 1), target.port)) return std::nullopt;
    }
    if (!valid_name(host)) return std::nullopt;
  }
  target.host = std::string(host);
  return target;
}

std::optional<std::string> phone_book_lookup(std::string_view book, std::string_view number) {
  std::string wanted = digits_of(number);
  if (wanted.empty()) return std::nullopt;
  while (!book.empty()) {
    size_t end = book.find('\n');
    std::string_view line = trim_ascii_space(book.substr(0, end));
    book = end == std::string_view::npos ? std::string_view{} : book.substr(end + 1);
    // Splitting at the first equals sign leaves a raw marker in the target: "555 = =host:99"
    // yields "=host:99".
    size_t equals = line.find('=');
    if (line.empty() || line.front() == '#' || equals == std::string_view::npos) continue;
    // The first matching line wins. A line without digits before its equals sign cannot match, as
    // wanted is not empty here.
    if (digits_of(line.substr(0, equals)) == wanted)
      return std::string(trim_ascii_space(line.substr(equals + 1)));
  }
  return std::nullopt;
}

std::optional<DialTarget> resolve_dial_number(std::string_view number,
                                              const std::string& phone_book_path) {
  if (!is_phone_number(number)) return parse_host_target(number);
  if (phone_book_path.empty()) return std::nullopt;
  std::ifstream file(phone_book_path, std::ios::binary);
  if (!file) return std::nullopt;
  std::string text(kPhoneBookMax, '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A shorter file ends the read early; gcount() tells how much of the buffer is real text.
  text.resize(static_cast<size_t>(file.gcount()));
  std::optional<std::string> target = phone_book_lookup(text, number);
  // An entry must name a host, not another number, so entries cannot chain or loop.
  if (!target || is_phone_number(*target)) return std::nullopt;
  return parse_host_target(*target);
}

}  // namespace qv::modem
