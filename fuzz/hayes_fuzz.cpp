// The command interpreter fed arbitrary bytes from the computer, with time
// passing, call outcomes and DTR drops arriving at random: it must not
// crash, leave no dial going past a DTR drop, keep its command line bounded,
// and answer each byte with a bounded amount of text (a repeated line, A/,
// can answer with a line's worth).

#include <cstdint>
#include <cstdlib>
#include <string>

#include "devices/host/modem/hayes_engine.h"

using namespace qv::modem;

namespace {

struct CountingPort : ModemPort {
  size_t terminal = 0;
  size_t remote = 0;
  int calls = 0;
  void to_terminal(std::string_view b) override { terminal += b.size(); }
  void to_remote(std::string_view b) override { remote += b.size(); }
  void dial(std::string_view) override { ++calls; }
  void hang_up() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HayesEngine e;
  hayes_reset(e);
  CountingPort port;
  int64_t now = 0;
  size_t i = 0;
  while (i < size) {
    size_t before = port.terminal;
    uint8_t op = data[i++];
    if (op < 0xF0) {
      hayes_terminal_input(e, std::string(1, static_cast<char>(op)), now, port);
    } else if (op < 0xF8) {
      now += int64_t{op - 0xEF} * 250000;
      hayes_tick(e, now, port);
    } else if (op < 0xFF) {
      hayes_call_event(e, static_cast<CallEvent>(op % 4), now, port);
    } else {
      hayes_dtr_dropped(e, port);
      if (e.mode == ModemMode::Dialing) std::abort();  // a call being made is abandoned
    }
    if (e.line.size() > kCommandLineMax) std::abort();
    if (port.terminal - before > 32 * kCommandLineMax + 64) std::abort();
    int64_t deadline = hayes_deadline(e);
    if (deadline >= 0 && e.mode != ModemMode::Online && e.mode != ModemMode::Dialing) std::abort();
  }
  return 0;
}
