#pragma once

// What the transfer tools (xmodem_peer, batch_peer) share: their options
// beside their own words, and the session they run a transfer in, on the
// host's real devices with a terminal of their own.
//
//   --com1 PATH          the port (default: the emulated modem); any other
//                        host option passes to the devices as it is
//   --dial NUMBER        dial first ("=127.0.0.1:4000" plain TCP,
//                        "127.0.0.1:4000" telnet)
//   --speed BAUD         the line speed of the parameter string
//   --ready FILE         made just before the transfer starts
//   --cancel-after SECS  the user presses the cancel key once that many
//                        seconds have passed, unless the transfer has ended
//   --screen FILE        the screen as the transfer left it

#include <cstdio>
#include <string>
#include <vector>

#include "core/session_state.h"
#include "devices/devices.h"
#include "devices/host/host_devices.h"
#include "devices/host/host_options.h"
#include "host_peer.h"

namespace qv::tools {

struct PeerOptions {
  std::string number, speed = "115200", ready, screen_file;
  int cancel_after = 0;
  std::vector<std::string> host_args;
};

// The options from args[from] on. The host's options without a value pass
// as they are.
inline PeerOptions parse_peer_options(const std::vector<std::string>& args, size_t from) {
  PeerOptions o;
  for (size_t i = from; i < args.size(); i += 2) {
    if (args[i] == "--modem-pacing" || args[i] == "--no-auto-download") {
      o.host_args.push_back(args[i]);
      --i;
      continue;
    }
    if (i + 1 >= args.size()) break;
    const std::string& value = args[i + 1];
    if (args[i] == "--dial")
      o.number = value;
    else if (args[i] == "--speed")
      o.speed = value;
    else if (args[i] == "--ready")
      o.ready = value;
    else if (args[i] == "--screen")
      o.screen_file = value;
    else if (args[i] == "--cancel-after")
      o.cancel_after = std::stoi(value);
    else
      o.host_args.insert(o.host_args.end(), {args[i], value});
  }
  return o;
}

// Runs transfer(s) on a session whose line is open at the speed with 8
// data bits, no parity and one stop bit, dialled first when a number was
// given; the line lingers a moment before it closes. Returns transfer's
// status, or 2 when the session could not be had.
template <class Transfer>
int run_peer(const char* tool, const PeerOptions& o, const char* cancel_key, Transfer transfer) {
  OptionsResult parsed = parse_host_options(o.host_args);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "%s: %s\n", tool, parsed.error.c_str());
    return 2;
  }
  ToolTerminal terminal(o.cancel_after, cancel_key);
  if (!terminal.ok()) return 2;
  int status = 2;
  HostDevices host(parsed.options, terminal.fd(), terminal.fd());
  Devices& dev = host.devices();
  SessionState s(dev);
  s.line.baud = o.speed;
  s.line.parity = "N";
  s.line.data_bits = "8";
  s.line.stop_bits = "1";
  try {
    line_open(dev, "COM1:" + o.speed + ",N,8,1");
    if (o.number.empty() || dial(dev, o.number))
      status = transfer(s);
    else
      std::fprintf(stderr, "%s: no CONNECT for %s\n", tool, o.number.c_str());
  } catch (const DeviceError& e) {
    std::fprintf(stderr, "%s: failure %d\n", tool, e.number);
  }
  linger_and_close(dev, 1000000);
  return status;
}

}  // namespace qv::tools
