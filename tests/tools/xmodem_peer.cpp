// Our XMODEM on the host's real devices, without a terminal of its own: the
// interop tests and the bench put lrzsz at the far end of a pty pair or of
// the emulated modem's call.
//
//   xmodem_peer send|receive NAME [--com1 PATH] [--dial NUMBER] [--speed BAUD]
//               [--ready FILE] [--cancel-after SECONDS] [--screen FILE]
//
// NAME is a file of the current directory (8.3). With --dial, COM1 is the
// emulated modem and NUMBER is dialled first ("=127.0.0.1:4000" for plain
// TCP, "127.0.0.1:4000" for telnet). FILE is made just before the transfer
// starts, for a far end that must not speak before. With --cancel-after
// the user presses Alt-T (Alt-R when receiving) once that many seconds have
// passed, as one would with a transfer that will not end. With --screen,
// the screen as the transfer left it goes to FILE. Prints the seconds the
// transfer took and the time it ended (seconds since the epoch); exits 0 when the file went
// through, 1 when the transfer was cancelled, 2 when it could not run.

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/channels.h"
#include "core/session_state.h"
#include "devices/cp437.h"
#include "devices/devices.h"
#include "host_peer.h"
#include "session/recover.h"
#include "transfer/xmodem.h"
#include "transfer_peer.h"

namespace {

using namespace qv;
using qv::tools::report_transfer;
using qv::tools::screen_row;

bool screen_shows(const Devices& dev, const std::string& text) {
  for (int r = 1; r <= kScreenRows; ++r)
    if (screen_row(dev, r).find(text) != std::string::npos) return true;
  return false;
}

int transfer(SessionState& s, bool sending, const std::string& name, const std::string& ready,
             const std::string& screen_file) {
  if (sending) {
    file_open(s.dev, kTransmitChannel, name, FileMode::Random, 128);
    s.transmit.active = true;
    s.transmit.mode = TransmitMode::Xmodem;
    s.transmit.file_name = name;
  } else {
    file_open(s.dev, kCaptureChannel, name, FileMode::Random, 128);
    s.capture.active = true;
    s.capture.xmodem = true;
    s.capture.file_name = name;
  }
  if (!ready.empty()) {
    if (std::FILE* f = std::fopen(ready.c_str(), "w")) std::fclose(f);
  }
  auto start = std::chrono::steady_clock::now();
  try {
    sending ? xmodem_transmit_file(s) : xmodem_receive_file(s);
  } catch (const DeviceError& e) {
    std::fprintf(stderr, "xmodem_peer: failure %d at %d\n", e.number, e.place);
    return 2;
  } catch (const Detour&) {
    std::fprintf(stderr, "xmodem_peer: the transfer was left for the terminal\n");
    return 2;
  }
  report_transfer(s.dev, start, screen_file);
  bool ok = sending ? screen_shows(s.dev, "===END OF FILE")
                    : screen_shows(s.dev, "***End of File - verified");
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 2 || (args[0] != "send" && args[0] != "receive")) {
    std::fprintf(stderr, "usage: xmodem_peer send|receive NAME [--com1 PATH] [--dial NUMBER]\n");
    return 2;
  }
  tools::PeerOptions o = tools::parse_peer_options(args, 2);
  bool sending = args[0] == "send";
  return tools::run_peer("xmodem_peer", o, sending ? "\x1bt" : "\x1br", [&](SessionState& s) {
    return transfer(s, sending, args[1], o.ready, o.screen_file);
  });
}
