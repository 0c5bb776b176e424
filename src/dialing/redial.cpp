#include <algorithm>
#include <string>
#include <string_view>

#include "core/places.h"
#include "core/session_state.h"
#include "devices/devices.h"
#include "devices/numeric_text.h"
#include "dialing/dialer.h"
#include "session/reply.h"
#include "session/status_line.h"

namespace qv {

namespace {

constexpr double kListenBits = 12000;  // ticks times bits per second
constexpr double kFallbackSpeed = 300;
constexpr double kCycleTicks = 20;

// A key ends the redial wherever it looks for one; the key itself is dropped.
bool key_pressed(SessionState& s) { return !poll_key(s.dev).empty(); }

// About the time 66 characters take at the line's speed. A speed that does
// not read as a positive number (left by a rejected entry) listens as 300.
double listen_ticks(const SessionState& s) {
  double speed = numeric_value(s.line.baud);
  return kListenBits / (speed > 0 ? speed : kFallbackSpeed);
}

std::string seven_bits(std::string text) {
  for (char& c : text) c = static_cast<char>(c & 0x7F);
  return text;
}

// The modem's echo of the dial string. A dialing command of several modem
// commands (carriage returns typed in it) comes back as its lines with the
// modem's answers between them, so any of its lines marks the echo.
bool holds_echo(std::string_view answer, std::string_view command) {
  if (answer.find(command) != std::string_view::npos) return true;
  for (size_t start = 0; start < command.size();) {
    size_t end = std::min(command.find('\r', start), command.size());
    if (end > start && answer.find(command.substr(start, end - start)) != std::string_view::npos)
      return true;
    start = end + 1;
  }
  return false;
}

enum class Outcome { Connected, Failed, Terminated };

void attempt(SessionState& s) {
  tone(s.dev, 5000, 2);
  screen_put(s.dev, "===REDIALING ");
  show_name(s, s.dialing.last_name);
  screen_put_line(s.dev, " at " + clock_time(s.dev));
  line_write(s.dev, dial_string(s));
}

// The modem's answers in two looks at the line a pause apart, so that a
// whole line of modem text is taken at once. The echo of the dial string
// holds the dialing command and is listened past.
Outcome listen(SessionState& s) {
  for (;;) {
    if (key_pressed(s)) return Outcome::Terminated;
    pause(s.dev, listen_ticks(s));
    if (line_waiting(s.dev) == 0) continue;
    std::string answer = line_read(s.dev, line_waiting(s.dev));
    pause(s.dev, listen_ticks(s));
    answer = seven_bits(answer + line_read(s.dev, line_waiting(s.dev)));
    screen_put(s.dev, answer);
    if (holds_echo(answer, s.dialing.modem_command)) continue;
    if (answer.find(s.work.connect_prompt) != std::string::npos) return Outcome::Connected;
    return Outcome::Failed;
  }
}

// A "Redial delay" of 1 or less still pauses one cycle.
bool wait_between_attempts(SessionState& s) {
  int cycles = std::max(s.work.redial_delay - 1, 1);
  for (int i = 0; i < cycles; ++i) {
    pause(s.dev, kCycleTicks);
    if (key_pressed(s)) return false;
  }
  return true;
}

Next connected(SessionState& s) {
  s.dialing.call_start = clock_time(s.dev);
  show_status(s, " REMOTE COMPUTER ON LINE  *** HIT ANY KEY TO PROCEED ***");
  while (!key_pressed(s)) {
    tone(s.dev, 600, 4);
    tone(s.dev, 900, 4);
  }
  screen_put_line(s.dev, "");
  screen_put(s.dev, "===CONNECTED WITH ");
  show_name(s, s.dialing.last_name);
  screen_put_line(s.dev, "");
  restore_status(s);
  return go(Step::LoopTop);
}

Next terminated(SessionState& s) {
  line_write(s.dev, "\r\r");
  screen_clear(s.dev);
  beep(s.dev);
  screen_put_line(s.dev, "===REDIAL TERMINATED...back in terminal mode");
  screen_put_line(s.dev, kProceed);
  restore_status(s);
  return go(Step::LoopTop);
}

// With the line closed (an entry's parameters were refused) there is
// nothing to dial on: the user is told instead of left listening.
Next line_not_open(SessionState& s) {
  beep(s.dev);
  show_alert(s, "LINE NOT OPEN");
  screen_put_line(s.dev, "");
  screen_put_line(s.dev, kProceed);
  return go(Step::LoopTop);
}

Next redial_attempts(SessionState& s) {
  for (;;) {
    attempt(s);
    Outcome outcome = listen(s);
    if (outcome == Outcome::Connected) return connected(s);
    if (outcome == Outcome::Terminated || !wait_between_attempts(s)) return terminated(s);
  }
}

}  // namespace

Next redial_command(SessionState& s) {
  if (!s.dialing.last_number.empty()) return redial(s);
  beep(s.dev);
  screen_put_line(s.dev, "(nothing to redial)");
  screen_put_line(s.dev, kProceed);
  return go(Step::LoopTop);
}

Next redial(SessionState& s) {
  if (!line_is_open(s.dev)) return line_not_open(s);
  PlaceScope at(s.dev, place::kRedial);
  screen_clear(s.dev);
  show_status(s, " Redialing...  *** HIT ANY KEY TO TERMINATE ***  (redial started at " +
                     clock_time(s.dev) + ")");
  try {
    return redial_attempts(s);
  } catch (const DeviceError&) {
    // The recovery ends the redial: row 25 stops asking for a key to end it.
    restore_status(s);
    throw;
  }
}

}  // namespace qv
