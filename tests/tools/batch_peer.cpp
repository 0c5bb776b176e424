// Our YMODEM and ZMODEM on the host's real devices, without a terminal of
// their own: the interop tests and the bench put lrzsz (sz, rz, sb, rb) at
// the far end of a pty pair or of the emulated modem's call.
//
//   batch_peer zsend|ysend PATTERN   [options]
//   batch_peer zreceive|yreceive [WHERE] [options]
//     --com1 PATH          the port (default: the emulated modem)
//     --dial NUMBER        dial first ("=127.0.0.1:4000" plain TCP, "127.0.0.1:4000" telnet)
//     --drive L=DIR        as the program's option
//     --ready FILE         made just before the transfer starts
//     --cancel-after SECS  the user presses Alt-T (Alt-R) once that many seconds have passed
//     --screen FILE        the screen as the transfer left it
//     --speed BAUD         the line speed of the parameter string
//
// PATTERN names the files to send (wildcards allowed); WHERE is what the
// file prompt would take (a drive, and a name for the first file; default the
// current drive). Prints the seconds the transfer took and the time it
// ended (seconds since the epoch); exits 0 when every file went through, 1
// when the transfer ended otherwise, 2 when it could not run.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/session_state.h"
#include "devices/devices.h"
#include "host_peer.h"
#include "transfer/batch_transfer.h"
#include "transfer_peer.h"

namespace {

using namespace qv;
using qv::tools::report_transfer;
using qv::tools::screen_row;

// Lines the transfer left that say it did not end well.
bool screen_tells_trouble(const Devices& dev) {
  for (int r = 1; r < kScreenRows; ++r) {
    std::string row = screen_row(dev, r);
    if (row.rfind("***", 0) == 0 && row.rfind("***Holding", 0) != 0) return true;
    if (row.find(" cancelled, ") != std::string::npos) return true;
    if (row.rfind("===TRANSMISSION OF FILE", 0) == 0) return true;
  }
  return false;
}

int transfer(SessionState& s, const std::string& how, const std::string& what,
             const std::string& ready, const std::string& screen_file) {
  bool sending = how == "zsend" || how == "ysend";
  bool z = how[0] == 'z';
  if (sending) {
    s.batch.send_list = file_matches(s.dev, what);
    s.transmit.active = true;
    s.transmit.mode = z ? TransmitMode::Zmodem : TransmitMode::Ymodem;
    s.transmit.file_name = what;
  } else {
    s.capture.active = true;
    s.capture.batch = z ? BatchProtocol::Zmodem : BatchProtocol::Ymodem;
    s.capture.file_name = what;
  }
  if (!ready.empty()) {
    if (std::FILE* f = std::fopen(ready.c_str(), "w")) std::fclose(f);
  }
  auto start = std::chrono::steady_clock::now();
  try {
    sending ? batch_transmit_files(s) : batch_receive_files(s);
  } catch (const DeviceError& e) {
    std::fprintf(stderr, "batch_peer: failure %d at %d\n", e.number, e.place);
    return 2;
  } catch (const Detour& d) {
    std::fprintf(stderr, "batch_peer: the transfer was left for the terminal (%d)\n",
                 static_cast<int>(d.next.step));
    return 2;
  }
  report_transfer(s.dev, start, screen_file);
  return screen_tells_trouble(s.dev) ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const std::vector<std::string> kinds = {"zsend", "ysend", "zreceive", "yreceive"};
  if (args.empty() || std::find(kinds.begin(), kinds.end(), args[0]) == kinds.end()) {
    std::fprintf(stderr, "usage: batch_peer zsend|ysend|zreceive|yreceive [NAME] [options]\n");
    return 2;
  }
  std::string what;
  size_t i = 1;
  if (i < args.size() && args[i].rfind("--", 0) != 0) what = args[i++];
  if (what.empty()) what = "B:";
  tools::PeerOptions o = tools::parse_peer_options(args, i);
  bool sending = args[0].find("send") != std::string::npos;
  return tools::run_peer("batch_peer", o, sending ? "\x1bt" : "\x1br", [&](SessionState& s) {
    s.work.logged_drive = "B:";
    return transfer(s, args[0], what, o.ready, o.screen_file);
  });
}
