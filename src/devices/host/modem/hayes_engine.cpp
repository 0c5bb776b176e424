#include "devices/host/modem/hayes_engine.h"

#include <algorithm>
#include <charconv>

#include "devices/ascii.h"
#include "devices/clock.h"

namespace qv::modem {

namespace {

constexpr const char* kIdentification = "QUORVIN telnet modem";

struct ResultText {
  ResultCode code;
  const char* text;
};

constexpr ResultText kResultTexts[] = {
    {ResultCode::Ok, "OK"},       {ResultCode::Connect, "CONNECT"},
    {ResultCode::Ring, "RING"},   {ResultCode::NoCarrier, "NO CARRIER"},
    {ResultCode::Error, "ERROR"}, {ResultCode::NoDialtone, "NO DIALTONE"},
    {ResultCode::Busy, "BUSY"},   {ResultCode::NoAnswer, "NO ANSWER"},
};

struct SpeedCode {
  long speed;
  int code;
};

// Numeric codes of "CONNECT <speed>"; any other speed answers 1.
constexpr SpeedCode kConnectCodes[] = {
    {1200, 5},   {2400, 10},  {4800, 11},  {9600, 12},  {7200, 13},   {12000, 14},
    {14400, 15}, {19200, 16}, {38400, 17}, {57600, 18}, {115200, 19},
};

const char* result_text(ResultCode code) {
  for (const auto& r : kResultTexts)
    if (r.code == code) return r.text;
  return "ERROR";
}

// The register counts fiftieths of a second: 50 gives 1000000 us.
int64_t guard_us(const HayesEngine& e) { return int64_t{e.s[reg::kGuardTime]} * 20000; }

int64_t answer_wait_us(const HayesEngine& e) {
  // Zero counts as one second, so a dial does not time out the moment it starts.
  return int64_t{std::max<uint8_t>(e.s[reg::kWaitForCarrier], 1)} * 1000000;
}

std::string line_end(const HayesEngine& e) {
  return {static_cast<char>(e.s[reg::kCarriageReturn]), static_cast<char>(e.s[reg::kLineFeed])};
}

// Verbose answers stand between two line ends; numeric ones are digits and a carriage return. At
// 2400 a connection reads "CONNECT 2400" or "10".
void emit_result(HayesEngine& e, ResultCode code, ModemPort& port) {
  if (e.quiet) return;
  bool connect = code == ResultCode::Connect;
  if (e.verbose) {
    std::string text = result_text(code);
    if (connect) {
      text += ' ';
      text += std::to_string(e.speed);
    }
    port.to_terminal(line_end(e) + text + line_end(e));
  } else {
    int number = connect ? connect_code(e.speed) : static_cast<int>(code);
    port.to_terminal(std::to_string(number) + static_cast<char>(e.s[reg::kCarriageReturn]));
  }
}

// Text a command shows (identification, register values); Q1 does not hide it.
void emit_info(HayesEngine& e, const std::string& text, ModemPort& port) {
  port.to_terminal(e.verbose ? line_end(e) + text + line_end(e) : text + line_end(e));
}

// Mode, call, speed and last command are left alone, so &F during a suspended call does not hang
// it up.
void factory_settings(HayesEngine& e) {
  e.echo = true;
  e.verbose = true;
  e.quiet = false;
  e.s = HayesEngine{}.s;
  e.selected_register = 0;
}

void drop_call(HayesEngine& e, ModemPort& port) {
  // Must look at the mode before it is reset below: a call still being dialed has to be hung up
  // too, though call_up is not yet set.
  if (e.call_up || e.mode == ModemMode::Dialing) port.hang_up();
  e.call_up = false;
  e.mode = ModemMode::Command;
  e.escape_count = 0;
}

// Serves both a new connection and the return with O. Setting last_data_us makes the guard time
// start here, so an escape needs a full silence after CONNECT.
void go_online(HayesEngine& e, int64_t now_us, ModemPort& port) {
  e.mode = ModemMode::Online;
  e.call_up = true;
  e.last_data_us = now_us;
  e.escape_count = 0;
  emit_result(e, ResultCode::Connect, port);
}

// ---- The command line --------------------------------------------------------

// A command line after "AT", read one command at a time.
struct CommandReader {
  std::string_view text;
  size_t pos = 0;

  void skip_blanks() {
    while (pos < text.size() && text[pos] == ' ') ++pos;
  }
  bool at_end() {
    skip_blanks();
    return pos >= text.size();
  }
  // Reads without a bounds check; callers test at_end() first, which also skips the blanks.
  char next() { return ascii_upper(text[pos++]); }
  // A decimal number (large ones stop growing), or fallback when none follows.
  long number(long fallback) {
    skip_blanks();
    if (pos >= text.size() || !is_ascii_digit(text[pos])) return fallback;
    long value = 0;
    while (pos < text.size() && is_ascii_digit(text[pos])) {
      value = value * 10 + (text[pos++] - '0');
      // The cap prevents overflow yet stays above the limits the commands check, so an oversized
      // number is still refused.
      if (value > 100000) value = 100000;
    }
    return value;
  }
  bool take(char c) {
    skip_blanks();
    if (pos < text.size() && ascii_upper(text[pos]) == c) {
      ++pos;
      return true;
    }
    return false;
  }
};

// What a command of the line gives: go on with the next command, the line
// is carried out, or the whole line is refused.
enum class CommandOutcome { GoOn, LineDone, Refused };

// D: the rest of the line is the number; T or P right after D picks the
// dialing method and is not part of it.
void start_dial(HayesEngine& e, std::string_view rest, int64_t now_us, ModemPort& port) {
  std::string_view number = trim_spaces(rest);
  // One letter at most is dropped: "DTtower" dials "tower".
  if (!number.empty() && (ascii_upper(number.front()) == 'T' || ascii_upper(number.front()) == 'P'))
    number = trim_spaces(number.substr(1));
  // Comes before the mode is set, since drop_call puts the engine back in Command.
  if (e.call_up) drop_call(e, port);
  e.mode = ModemMode::Dialing;
  e.result_known = false;
  e.hold_until_us = now_us + dial_hold_us(e.speed);
  e.answer_deadline_us = now_us + answer_wait_us(e);
  // Called last, so the port finds the engine already in Dialing with its deadlines set.
  port.dial(number);
}

CommandOutcome register_command(HayesEngine& e, CommandReader& r, ModemPort& port) {
  long n = r.number(e.selected_register);
  if (n < 0 || n >= kRegisterCount) return CommandOutcome::Refused;
  e.selected_register = static_cast<int>(n);
  if (r.take('=')) {
    long value = r.number(0);
    bool character = n == reg::kCarriageReturn || n == reg::kLineFeed || n == reg::kBackspace;
    if (value > (character ? 127 : 255)) return CommandOutcome::Refused;
    e.s[n] = static_cast<uint8_t>(value);
  } else if (r.take('?')) {
    char digits[4];
    char* end = std::to_chars(digits, digits + sizeof digits, static_cast<int>(e.s[n])).ptr;
    std::string text(static_cast<size_t>(3 - (end - digits)), '0');  // "030": three digits
    text.append(digits, end);
    emit_info(e, text, port);
  }
  return CommandOutcome::GoOn;
}

// Commands a line of the modem's era may carry that mean nothing here
// (speaker, volume, result set, dialing method, modem line handling): taken,
// with the values a modem would take.
CommandOutcome accepted_option(CommandReader& r, long highest) {
  long value = r.number(0);
  return value <= highest ? CommandOutcome::GoOn : CommandOutcome::Refused;
}

CommandOutcome flag_command(bool& flag, CommandReader& r) {
  long value = r.number(0);
  if (value > 1) return CommandOutcome::Refused;
  flag = value == 1;
  return CommandOutcome::GoOn;
}

CommandOutcome ampersand_command(HayesEngine& e, CommandReader& r) {
  if (r.at_end()) return CommandOutcome::Refused;
  char c = r.next();
  switch (c) {
    case 'F':
      if (r.number(0) != 0) return CommandOutcome::Refused;
      factory_settings(e);
      return CommandOutcome::GoOn;
    case 'C': return accepted_option(r, 1);
    case 'D': return accepted_option(r, 3);
    case 'K': return accepted_option(r, 6);
    default: return CommandOutcome::Refused;
  }
}

CommandOutcome one_command(HayesEngine& e, CommandReader& r, int64_t now_us, ModemPort& port) {
  char c = r.next();
  switch (c) {
    case 'D': start_dial(e, r.text.substr(r.pos), now_us, port); return CommandOutcome::LineDone;
    case 'A':  // nobody can call this modem
      emit_result(e, ResultCode::NoCarrier, port);
      return CommandOutcome::LineDone;
    case 'O':
      if (r.number(0) > 1) return CommandOutcome::Refused;
      if (e.call_up) {
        go_online(e, now_us, port);
      } else {
        emit_result(e, ResultCode::NoCarrier, port);
      }
      return CommandOutcome::LineDone;
    case 'Z':
      if (r.number(0) != 0) return CommandOutcome::Refused;
      drop_call(e, port);
      factory_settings(e);
      emit_result(e, ResultCode::Ok, port);
      return CommandOutcome::LineDone;
    case 'E': return flag_command(e.echo, r);
    case 'V': return flag_command(e.verbose, r);
    case 'Q': return flag_command(e.quiet, r);
    case 'H': {
      long value = r.number(0);
      if (value > 1) return CommandOutcome::Refused;
      if (value == 0) drop_call(e, port);
      return CommandOutcome::GoOn;
    }
    case 'I':
      if (r.number(0) != 0) return CommandOutcome::Refused;
      emit_info(e, kIdentification, port);
      return CommandOutcome::GoOn;
    case 'S': return register_command(e, r, port);
    case '&': return ampersand_command(e, r);
    case 'M':
    case 'L': return accepted_option(r, 3);
    case 'X': return accepted_option(r, 4);
    case 'B': return accepted_option(r, 1);
    case 'P':
    case 'T': return CommandOutcome::GoOn;
    default: return CommandOutcome::Refused;
  }
}

void execute(HayesEngine& e, std::string_view body, int64_t now_us, ModemPort& port) {
  CommandReader r{body};
  while (!r.at_end()) {
    CommandOutcome outcome = one_command(e, r, now_us, port);
    if (outcome == CommandOutcome::LineDone) return;
    if (outcome == CommandOutcome::Refused) {
      emit_result(e, ResultCode::Error, port);
      return;
    }
  }
  emit_result(e, ResultCode::Ok, port);
}

void echo(HayesEngine& e, std::string_view text, ModemPort& port) {
  if (e.echo) port.to_terminal(text);
}

// The command starts at the first AT of the line: what comes before it (a
// stray key, line noise) is skipped, as a modem hunting for the attention
// characters skips it. A line without AT is no command and is ignored.
size_t attention_at(std::string_view line) {
  for (size_t i = 0; i + 1 < line.size(); ++i)
    if (ascii_equal_ignoring_case(line.substr(i, 2), "AT")) return i;
  return std::string_view::npos;
}

void finish_line(HayesEngine& e, int64_t now_us, ModemPort& port) {
  std::string text;
  // Empties the line buffer before anything runs, so the next line starts clean whichever way this
  // one ends.
  text.swap(e.line);
  bool overflow = e.line_overflow;
  e.line_overflow = false;
  std::string_view view = text;
  size_t at = attention_at(view);
  if (at == std::string_view::npos) return;
  view.remove_prefix(at);
  // Tested only after AT was found, so an overlong line of noise stays unanswered. A command line
  // that lost its tail is not run and does not replace last_command.
  if (overflow) {
    emit_result(e, ResultCode::Error, port);
    return;
  }
  // Kept without its AT, ready for A/ to execute. The text must stay unchanged while execute reads
  // it through a view; factory_settings leaves it alone.
  e.last_command = std::string(view.substr(2));
  execute(e, e.last_command, now_us, port);
}

void command_byte(HayesEngine& e, uint8_t c, int64_t now_us, ModemPort& port) {
  if (c == e.s[reg::kCarriageReturn]) {
    echo(e, std::string(1, static_cast<char>(c)), port);
    finish_line(e, now_us, port);
  } else if (c == e.s[reg::kBackspace]) {
    // No echo on an empty line, or the cursor would wipe out what stands before it.
    if (e.line.empty()) return;
    e.line.pop_back();
    char bs = static_cast<char>(c);
    echo(e, std::string{bs, ' ', bs}, port);
  } else if (c == '/' && (e.line == "A" || e.line == "a")) {
    // A/ acts on the slash itself, with no carriage return. Before any command was stored it runs
    // an empty body and answers OK.
    echo(e, "/", port);
    e.line.clear();
    std::string repeat = e.last_command;
    execute(e, repeat, now_us, port);
  } else if (c >= 32 && c != 127) {
    echo(e, std::string(1, static_cast<char>(c)), port);
    if (e.line.size() < kCommandLineMax) {
      e.line += static_cast<char>(c);
    } else {
      // The character was echoed but not stored; the flag makes finish_line refuse the line
      // instead of running a shortened command.
      e.line_overflow = true;
    }
  }
}

// Data goes to the remote as it comes; the escape characters too, as on a
// modem, which cannot know yet whether they will turn out to be the escape.
//
// All the bytes of one call come at the same moment: once any of them is not
// the escape character, none of the others can start or go on with an escape
// (an escape character needs a guard time of quiet before it), so only a
// piece made of escape characters alone is looked at byte by byte. A
// transfer's data costs the modem one scan.
void online_input(HayesEngine& e, std::string_view bytes, int64_t now_us, ModemPort& port) {
  uint8_t escape = e.s[reg::kEscapeChar];
  int64_t guard = guard_us(e);
  bool plain =
      escape > 127 || bytes.find_first_not_of(static_cast<char>(escape)) != std::string_view::npos;
  if (plain && guard > 0) {
    e.escape_count = 0;
    e.last_data_us = now_us;
    port.to_remote(bytes);
    return;
  }
  for (char ch : bytes) {
    if (escape <= 127 && static_cast<uint8_t>(ch) == escape) {
      if (e.escape_count > 0 && e.escape_count < 3 && now_us - e.escape_us <= guard) {
        ++e.escape_count;
        e.escape_us = now_us;
      } else if (now_us - e.last_data_us >= guard) {
        e.escape_count = 1;
        e.escape_us = now_us;
      } else {
        e.escape_count = 0;
      }
    } else {
      e.escape_count = 0;
    }
    e.last_data_us = now_us;
  }
  port.to_remote(bytes);
}

void abandon_dial(HayesEngine& e, ModemPort& port) {
  drop_call(e, port);
  emit_result(e, ResultCode::NoCarrier, port);
}

void release_result(HayesEngine& e, int64_t now_us, ModemPort& port) {
  if (e.held_result == ResultCode::Connect) {
    go_online(e, now_us, port);
    return;
  }
  e.mode = ModemMode::Command;
  emit_result(e, e.held_result, port);
}

}  // namespace

int64_t dial_hold_us(long speed) {
  // The listener reads the line after a pause of 12000 / speed ticks and one
  // tick, and again after another such pause; a two-tick beep may delay the
  // first. A result must come after both, with some ticks to spare.
  double pause = 12000.0 / static_cast<double>(speed > 0 ? speed : 300) + 1;
  // At 1200 the pause is 11 ticks and the hold 26; at 300 they are 41 and 86.
  return ticks_to_us(2 * pause + 4);
}

int connect_code(long speed) {
  for (const auto& c : kConnectCodes)
    if (c.speed == speed) return c.code;
  return static_cast<int>(ResultCode::Connect);
}

// Clears the mode and call state without telling the port, so unlike Z it hangs nothing up. The
// speed survives because it is set from outside, by hayes_set_speed.
void hayes_reset(HayesEngine& e) {
  long speed = e.speed;
  e = HayesEngine{};
  e.speed = speed;
  factory_settings(e);
}

void hayes_set_speed(HayesEngine& e, long speed) { e.speed = speed > 0 ? speed : 300; }

void hayes_terminal_input(HayesEngine& e, std::string_view bytes, int64_t now_us, ModemPort& port) {
  hayes_tick(e, now_us, port);
  size_t i = 0;
  while (i < bytes.size()) {
    switch (e.mode) {
      case ModemMode::Online: online_input(e, bytes.substr(i), now_us, port); return;
      case ModemMode::Dialing:
        // Any character abandons a call being made, and is itself lost.
        abandon_dial(e, port);
        ++i;
        break;
      case ModemMode::Command:
        command_byte(e, static_cast<uint8_t>(bytes[i++]), now_us, port);
        break;
    }
  }
}

void hayes_call_event(HayesEngine& e, CallEvent event, int64_t now_us, ModemPort& port) {
  if (event == CallEvent::CarrierLost) {
    // Ignores a loss reported after the engine has already dropped the call, which would otherwise
    // show a second NO CARRIER.
    if (!e.call_up) return;
    e.call_up = false;
    e.escape_count = 0;
    // A call suspended by the escape is already in Command, and its loss is reported there as
    // well.
    if (e.mode == ModemMode::Online) e.mode = ModemMode::Command;
    emit_result(e, ResultCode::NoCarrier, port);
    return;
  }
  // Only the first outcome of a dial counts; one that arrives after a timeout or an abandoned dial
  // is dropped.
  if (e.mode != ModemMode::Dialing || e.result_known) return;
  e.result_known = true;
  e.held_result = event == CallEvent::Connected ? ResultCode::Connect
                  : event == CallEvent::Busy    ? ResultCode::Busy
                                                : ResultCode::NoCarrier;
  // Reports at once if the hold time is already over; otherwise the result waits for a later tick.
  hayes_tick(e, now_us, port);
}

void hayes_dtr_dropped(HayesEngine& e, ModemPort& port) {
  if (e.mode == ModemMode::Dialing) abandon_dial(e, port);
}

void hayes_tick(HayesEngine& e, int64_t now_us, ModemPort& port) {
  if (e.mode == ModemMode::Dialing) {
    if (!e.result_known && now_us >= e.answer_deadline_us) {
      // Hanging up first keeps the call from connecting after NO ANSWER was decided. The mode
      // stays Dialing until the result is released, and this result respects the hold time too.
      port.hang_up();
      e.result_known = true;
      e.held_result = ResultCode::NoAnswer;
    }
    if (e.result_known && now_us >= e.hold_until_us) release_result(e, now_us, port);
  } else if (e.mode == ModemMode::Online && e.escape_count == 3 &&
             now_us - e.escape_us >= guard_us(e)) {
    // call_up stays set: the connection lives on behind the command mode.
    e.mode = ModemMode::Command;
    e.escape_count = 0;
    emit_result(e, ResultCode::Ok, port);
  }
}

int64_t hayes_deadline(const HayesEngine& e) {
  // Before a result is known the hold time is no deadline, as there would be nothing to release.
  if (e.mode == ModemMode::Dialing) return e.result_known ? e.hold_until_us : e.answer_deadline_us;
  if (e.mode == ModemMode::Online && e.escape_count == 3) return e.escape_us + guard_us(e);
  // No timer is running; the caller need not wake up for the engine.
  return -1;
}

}  // namespace qv::modem
