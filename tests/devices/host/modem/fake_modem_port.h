/*
 * Stands in for the modem around the interpreter: bytes, dialled numbers and hang-ups pile up here
 * for tests to compare.
 */
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "devices/host/modem/hayes_engine.h"

namespace qv::modem::test {

// Records what the interpreter asks of the modem around it.
struct FakeModemPort : ModemPort {
  std::string terminal;
  std::string remote;
  std::vector<std::string> dials;
  int hang_ups = 0;

  void to_terminal(std::string_view bytes) override { terminal += bytes; }
  void to_remote(std::string_view bytes) override { remote += bytes; }
  void dial(std::string_view number) override { dials.emplace_back(number); }
  void hang_up() override { ++hang_ups; }

  // The swap empties terminal, so a call returns only what came since the last one.
  std::string take_terminal() {
    std::string out;
    out.swap(terminal);
    return out;
  }
};

}  // namespace qv::modem::test
