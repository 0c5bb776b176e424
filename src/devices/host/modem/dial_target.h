#pragma once

// What a dialed number reaches: a host name or address with an optional
// ":port" (telnet unless the number starts with the raw marker), or a
// telephone number that a phone book maps to such a host.

#include <optional>
#include <string>
#include <string_view>

namespace qv::modem {

inline constexpr char kRawTcpMarker = '=';
inline constexpr int kTelnetPort = 23;

struct DialTarget {
  std::string host;
  int port = kTelnetPort;
  bool raw = false;  // plain TCP: no telnet negotiation
};

// Digits, blanks, dashes, commas and parentheses, with at least one digit.
bool is_phone_number(std::string_view number);

// "host", "host:port", "[v6addr]:port", a bare IPv6 address; the raw marker
// first for plain TCP. Blanks around it are ignored.
std::optional<DialTarget> parse_host_target(std::string_view text);

// Finds number in a phone book's text: lines "number = target", '#' starting a
// comment line; numbers match when their digits do.
std::optional<std::string> phone_book_lookup(std::string_view book, std::string_view number);

// The target of a dialed number; none when it leads nowhere. The phone book
// file is read at each call of a telephone number, so edits count at once.
std::optional<DialTarget> resolve_dial_number(std::string_view number,
                                              const std::string& phone_book_path);

}  // namespace qv::modem
