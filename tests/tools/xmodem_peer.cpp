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
#include "devices/host/host_devices.h"
#include "devices/host/host_options.h"
#include "host_peer.h"
#include "session/recover.h"
#include "transfer/xmodem.h"

namespace {

using namespace qv;
using qv::tools::dial;
using qv::tools::linger_and_close;
using qv::tools::report_transfer;
using qv::tools::screen_row;
using qv::tools::ToolTerminal;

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
  std::string number, speed = "115200", ready, screen_file;
  int cancel_after = 0;
  std::vector<std::string> host_args;
  for (size_t i = 2; i + 1 < args.size(); i += 2) {
    if (args[i] == "--dial")
      number = args[i + 1];
    else if (args[i] == "--speed")
      speed = args[i + 1];
    else if (args[i] == "--ready")
      ready = args[i + 1];
    else if (args[i] == "--screen")
      screen_file = args[i + 1];
    else if (args[i] == "--cancel-after")
      cancel_after = std::stoi(args[i + 1]);
    else
      host_args.insert(host_args.end(), {args[i], args[i + 1]});
  }
  OptionsResult parsed = parse_host_options(host_args);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "xmodem_peer: %s\n", parsed.error.c_str());
    return 2;
  }
  // The user presses the cancel key once the time is up, unless the
  // transfer has ended by then.
  ToolTerminal terminal(cancel_after, args[0] == "send" ? "\x1bt" : "\x1br");
  if (!terminal.ok()) return 2;
  int status = 2;
  HostDevices host(parsed.options, terminal.fd(), terminal.fd());
  Devices& dev = host.devices();
  SessionState s(dev);
  s.line.baud = speed;
  s.line.parity = "N";
  s.line.data_bits = "8";
  s.line.stop_bits = "1";
  try {
    line_open(dev, "COM1:" + speed + ",N,8,1");
    if (number.empty() || dial(dev, number))
      status = transfer(s, args[0] == "send", args[1], ready, screen_file);
    else
      std::fprintf(stderr, "xmodem_peer: no CONNECT for %s\n", number.c_str());
  } catch (const DeviceError& e) {
    std::fprintf(stderr, "xmodem_peer: failure %d\n", e.number);
  }
  linger_and_close(dev, 1000000);
  return status;
}
