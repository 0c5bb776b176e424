#pragma once

// The telnet side of a call, on libtelnet: it undoes IAC doubling and option
// negotiation on the way in, escapes IAC on the way out, keeps BINARY, SGA and
// the server's ECHO, answers TERMINAL-TYPE and NAWS and refuses the rest.
// Network bytes in, data and network bytes out; no socket of its own.

#include <memory>
#include <string>
#include <string_view>

struct telnet_t;

namespace qv::modem {

inline constexpr const char* kTerminalType = "ANSI";
inline constexpr int kWindowColumns = 80;
inline constexpr int kWindowRows = 25;  // 24 while the remote has rows 1-24 only

struct TelnetSession {
  TelnetSession() = default;
  ~TelnetSession();
  TelnetSession(const TelnetSession&) = delete;
  TelnetSession& operator=(const TelnetSession&) = delete;

  telnet_t* telnet = nullptr;
  std::string to_net;          // bytes for the peer, taken by the caller
  std::string data;            // what the peer sent, negotiation removed, taken by the caller
  bool binary_local = false;   // we send in binary: CR goes as it is
  bool binary_remote = false;  // the peer sends in binary: CR NUL is not undone
  bool after_cr = false;       // the last data byte was a CR outside binary
  bool in_long_sb = false;     // inside a subnegotiation too long to keep: dropped up to IAC SE
  bool failed = false;         // the stream broke the protocol beyond repair
  int rows = kWindowRows;      // the window size told to the peer
  bool naws_agreed = false;    // the peer asked for it: a change is told at once
};

// A session that has already asked for BINARY both ways and SUPPRESS-GO-AHEAD
// (the request waits in to_net).
std::unique_ptr<TelnetSession> open_telnet_session();

void telnet_session_receive(TelnetSession& s, const char* bytes, size_t size);
void telnet_session_send(TelnetSession& s, std::string_view bytes);
void telnet_session_break(TelnetSession& s);
// The rows of the window (80 columns always); a peer that asked for the size
// is told the new one.
void telnet_session_window(TelnetSession& s, int rows);

}  // namespace qv::modem
