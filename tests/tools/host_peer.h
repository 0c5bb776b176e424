#pragma once

// What the tools that run our side on the host's real devices share: the
// screen's rows as text, and dialling through the emulated modem.

#include <string>

#include "devices/devices.h"

namespace qv::tools {

inline std::string screen_row(const Devices& dev, int r) {
  std::string row;
  for (int c = 1; c <= kScreenCols; ++c) row += static_cast<char>(screen_char_at(dev, r, c));
  return row;
}

// ATDT and the number; true once CONNECT and its line end have come, false
// on NO CARRIER, BUSY or 15 seconds of nothing. The modem's words are read a
// byte at a time: what the remote sends at once after CONNECT stays on the
// line for the transfer.
inline bool dial(Devices& dev, const std::string& number) {
  line_write(dev, "ATDT " + number + "\r");
  std::string heard;
  int64_t give_up = dev.clock->now_us() + 15 * int64_t{1000000};
  while (dev.clock->now_us() < give_up) {
    if (line_waiting(dev) > 0) {
      heard += line_read(dev, 1);
    } else {
      dev.clock->wait_for_line(dev.clock->now_us() + 100000);
      continue;
    }
    size_t c = heard.find("CONNECT");
    if (c != std::string::npos && heard.find('\n', c) != std::string::npos) return true;
    if (heard.find("NO CARRIER") != std::string::npos || heard.find("BUSY") != std::string::npos)
      return false;
  }
  return false;
}

}  // namespace qv::tools
