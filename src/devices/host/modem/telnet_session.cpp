#include "devices/host/modem/telnet_session.h"

#include <libtelnet.h>

#include <string_view>

namespace qv::modem {

namespace {

// What we agree to when asked: us = our side, him = the peer's. Anything not
// listed is refused by libtelnet, once per request (RFC 1143, so no loops).
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO}, {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},   {TELNET_TELOPT_TTYPE, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_NAWS, TELNET_WILL, TELNET_DONT}, {-1, 0, 0},
};

constexpr std::string_view kLongSubnegotiation = "subnegotiation buffer size limit";

// Outside binary mode a lone CR comes as CR NUL; the NUL is padding.
void take_data(TelnetSession& s, const char* bytes, size_t size) {
  if (s.failed || s.in_long_sb) return;
  if (s.binary_remote) {
    s.data.append(bytes, size);
    return;
  }
  for (size_t i = 0; i < size; ++i) {
    char c = bytes[i];
    if (!(s.after_cr && c == '\0')) s.data += c;
    s.after_cr = c == '\r';
  }
}

void send_window_size(TelnetSession& s) {
  const char size[] = {0, kWindowColumns, 0, static_cast<char>(s.rows)};
  telnet_subnegotiation(s.telnet, TELNET_TELOPT_NAWS, size, sizeof size);
}

void on_option(TelnetSession& s, telnet_event_type_t type, unsigned char option) {
  bool on = type == TELNET_EV_WILL || type == TELNET_EV_DO;
  bool ours = type == TELNET_EV_DO || type == TELNET_EV_DONT;
  if (option == TELNET_TELOPT_BINARY) {
    (ours ? s.binary_local : s.binary_remote) = on;
    s.after_cr = false;
  } else if (option == TELNET_TELOPT_NAWS && type == TELNET_EV_DO) {
    s.naws_agreed = true;
    send_window_size(s);
  }
}

void on_event(telnet_t*, telnet_event_t* ev, void* user) {
  TelnetSession& s = *static_cast<TelnetSession*>(user);
  switch (ev->type) {
    case TELNET_EV_DATA: take_data(s, ev->data.buffer, ev->data.size); break;
    case TELNET_EV_SEND: s.to_net.append(ev->data.buffer, ev->data.size); break;
    case TELNET_EV_WILL:
    case TELNET_EV_WONT:
    case TELNET_EV_DO:
    case TELNET_EV_DONT: on_option(s, ev->type, ev->neg.telopt); break;
    case TELNET_EV_TTYPE:
      if (ev->ttype.cmd == TELNET_TTYPE_SEND) telnet_ttype_is(s.telnet, kTerminalType);
      break;
    // libtelnet gives up on a subnegotiation past its buffer and hands on
    // the rest of it, up to IAC SE, as data: it must not reach the screen.
    // Its error code is not set in this warning; the message tells.
    case TELNET_EV_WARNING:
      if (ev->error.msg && std::string_view(ev->error.msg).starts_with(kLongSubnegotiation))
        s.in_long_sb = true;
      break;
    case TELNET_EV_IAC:
      if (ev->iac.cmd == TELNET_SE) s.in_long_sb = false;
      break;
    // libtelnet starts inflating when the peer announces compression, even
    // though we never agreed to it: a few bytes could then become megabytes.
    // Such a peer breaks the protocol; what it sends from there on is dropped
    // and the call ends.
    case TELNET_EV_COMPRESS:
    case TELNET_EV_ERROR: s.failed = true; break;
    default: break;
  }
}

}  // namespace

TelnetSession::~TelnetSession() {
  if (telnet) telnet_free(telnet);
}

std::unique_ptr<TelnetSession> open_telnet_session() {
  auto s = std::make_unique<TelnetSession>();
  s->telnet = telnet_init(kOptions, on_event, 0, s.get());
  if (!s->telnet) {
    s->failed = true;
    return s;
  }
  telnet_negotiate(s->telnet, TELNET_WILL, TELNET_TELOPT_BINARY);
  telnet_negotiate(s->telnet, TELNET_DO, TELNET_TELOPT_BINARY);
  telnet_negotiate(s->telnet, TELNET_DO, TELNET_TELOPT_SGA);
  return s;
}

void telnet_session_receive(TelnetSession& s, const char* bytes, size_t size) {
  if (s.telnet && !s.failed) telnet_recv(s.telnet, bytes, size);
}

// Outside binary mode a CR that is meant alone must be followed by NUL.
void telnet_session_send(TelnetSession& s, std::string_view bytes) {
  if (!s.telnet || s.failed) return;
  if (s.binary_local) {
    telnet_send(s.telnet, bytes.data(), bytes.size());
    return;
  }
  while (!bytes.empty()) {
    size_t cr = bytes.find('\r');
    size_t run = cr == std::string_view::npos ? bytes.size() : cr;
    if (run > 0) telnet_send(s.telnet, bytes.data(), run);
    if (cr == std::string_view::npos) break;
    telnet_send(s.telnet, "\r\0", 2);
    bytes.remove_prefix(cr + 1);
  }
}

void telnet_session_window(TelnetSession& s, int rows) {
  if (rows == s.rows) return;
  s.rows = rows;
  if (s.telnet && !s.failed && s.naws_agreed) send_window_size(s);
}

void telnet_session_break(TelnetSession& s) {
  if (s.telnet && !s.failed) telnet_iac(s.telnet, TELNET_BREAK);
}

}  // namespace qv::modem
