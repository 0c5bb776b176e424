#pragma once

// The command interpreter and call state of the emulated modem. It owns no
// socket and no clock: bytes and times go in, and it answers through a
// ModemPort (text for the computer, data for the remote, dial and hang-up).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv::modem {

// What the interpreter drives. dial() only asks for a call: its outcome comes
// back later through hayes_call_event, never from inside dial() itself.
class ModemPort {
 public:
  virtual ~ModemPort() = default;
  virtual void to_terminal(std::string_view bytes) = 0;
  virtual void to_remote(std::string_view bytes) = 0;
  virtual void dial(std::string_view number) = 0;
  virtual void hang_up() = 0;
};

enum class CallEvent {
  Connected,    // the remote answered
  Busy,         // the remote refused the call
  NoCarrier,    // no such number or host, or it cannot be reached
  CarrierLost,  // an established call ended from the far side
};

enum class ModemMode {
  Command,  // on hook, or off hook with the call kept (after the escape)
  Dialing,  // a call is being made or its result is being held
  Online,   // data passes
};

enum class ResultCode {
  Ok = 0,
  Connect = 1,
  Ring = 2,
  NoCarrier = 3,
  Error = 4,
  NoDialtone = 6,
  Busy = 7,
  NoAnswer = 8,
};

inline constexpr int kRegisterCount = 28;
inline constexpr size_t kCommandLineMax = 255;

namespace reg {
inline constexpr int kEscapeChar = 2;
inline constexpr int kCarriageReturn = 3;
inline constexpr int kLineFeed = 4;
inline constexpr int kBackspace = 5;
inline constexpr int kWaitForCarrier = 7;     // seconds
inline constexpr int kCarrierLossDelay = 10;  // tenths of a second
inline constexpr int kGuardTime = 12;         // fiftieths of a second
}  // namespace reg

struct HayesEngine {
  long speed = 300;  // the line speed: reported in CONNECT and sets the dial hold

  // The configuration that ATZ and AT&F put back.
  bool echo = true;
  bool verbose = true;
  bool quiet = false;
  // S0-S12 as they leave the factory; the rest are 0.
  std::array<uint8_t, kRegisterCount> s{0, 0, 43, 13, 10, 8, 2, 50, 2, 6, 14, 95, 50};
  int selected_register = 0;

  ModemMode mode = ModemMode::Command;
  bool call_up = false;  // a connection exists (online, or kept in command mode)

  std::string line;  // the command line being typed
  bool line_overflow = false;
  std::string last_command;  // the last line after "AT", for A/

  // A call being made: its result waits until the echo has been alone on the
  // line long enough for a listener that reads in two pauses.
  int64_t hold_until_us = 0;
  int64_t answer_deadline_us = 0;
  bool result_known = false;
  ResultCode held_result = ResultCode::NoCarrier;

  // The escape: guard time, three escape characters, guard time.
  int64_t last_data_us = 0;
  int escape_count = 0;
  int64_t escape_us = 0;
};

// Factory settings and on hook; the line speed is kept.
void hayes_reset(HayesEngine& e);
void hayes_set_speed(HayesEngine& e, long speed);

// Bytes the computer sent to the modem, all at time now_us.
void hayes_terminal_input(HayesEngine& e, std::string_view bytes, int64_t now_us, ModemPort& port);
void hayes_call_event(HayesEngine& e, CallEvent event, int64_t now_us, ModemPort& port);
// DTR dropped: a call being made is abandoned with NO CARRIER, as a typed
// character abandons it. A call that is up is the port's to end, as the host
// closing it ends it (its CarrierLost follows).
void hayes_dtr_dropped(HayesEngine& e, ModemPort& port);
// Timers: the held dial result, the wait for carrier, the guard time after an escape.
void hayes_tick(HayesEngine& e, int64_t now_us, ModemPort& port);
// When hayes_tick next has work (absolute microseconds), or -1.
int64_t hayes_deadline(const HayesEngine& e);

inline bool hayes_online(const HayesEngine& e) { return e.mode == ModemMode::Online; }

// How long a dial result is held after the dialing command was echoed.
int64_t dial_hold_us(long speed);
// The numeric code of "CONNECT <speed>".
int connect_code(long speed);

}  // namespace qv::modem
