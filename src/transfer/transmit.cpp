#include "transfer/transmit.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <string_view>

#include "core/channels.h"
#include "core/places.h"
#include "core/session_state.h"
#include "devices/control_chars.h"
#include "devices/devices.h"
#include "devices/numeric_text.h"
#include "session/channels.h"
#include "session/line_settings.h"
#include "session/status_line.h"
#include "transfer/batch_transfer.h"
#include "transfer/file_prompt.h"
#include "transfer/xmodem.h"

namespace qv {

namespace {

constexpr int64_t kBlock = 128;
constexpr int kFigureColumn = 74;
constexpr size_t kFigureWidth = 80 - kFigureColumn;
constexpr std::string_view kStartMessage = "\r0 '===START OF FILE===\x07\r";
constexpr std::string_view kEndMessage = "65529 '===END OF FILE===\x07\r";
// Four blanks bring the 38 characters after the CR to a multiple of 14.
constexpr std::string_view kTerminatedMessage =
    "\r===TRANSMISSION OF FILE  TERMINATED===    \x07\r";
constexpr int kTransmitterEmpty = 0x60;  // holding register and shift register
constexpr double kDrainPollTicks = 0.05;
constexpr double kTicksPerPacedSecond = 18;
constexpr double kLongestPause = 65535;  // ticks, the most one tone can take
// As much as the receive buffer holds: a remote that never stops cannot
// keep a read going for ever.
constexpr size_t kLongestRead = 4096;
constexpr size_t kLongestPrompt = 128;

// A line that failed to open stays closed: what would go out is dropped, as
// typed text is, and the file still runs through to its end.
void send(SessionState& s, std::string_view bytes) {
  if (!bytes.empty() && line_is_open(s.dev)) line_write(s.dev, bytes);
}

// A pause of this many ticks that has ended when it returns.
void pause_exactly(SessionState& s, double ticks) {
  pause(s.dev, std::min(ticks, kLongestPause), 0);
}

std::string read_waiting(SessionState& s) {
  std::string got;
  while (got.size() < kLongestRead) {
    int n = line_waiting(s.dev);
    if (n == 0) break;
    got += line_read(s.dev, n);
  }
  return got;
}

// Text shown as the terminal shows received text: line feeds dropped,
// since the carriage return already starts the new row.
void show_text(SessionState& s, std::string text) {
  text.erase(std::remove(text.begin(), text.end(), kLineFeed), text.end());
  if (!text.empty()) screen_put(s.dev, text);
}

void save_text_place(SessionState& s) {
  s.transmit.text_row = cursor_row(s.dev);
  s.transmit.text_col = cursor_col(s.dev);
}

// A number in a picture of `whole` digits, a point and `decimals` digits,
// right-aligned; "%" and the number when it does not fit.
std::string picture(double value, int whole, int decimals) {
  char text[64];
  auto written = std::to_chars(text, std::end(text), value, std::chars_format::fixed, decimals);
  std::string digits(text, written.ptr);
  if (whole == 0 && digits.rfind("0.", 0) == 0) digits.erase(0, 1);
  auto width = static_cast<size_t>(whole + 1 + decimals);
  if (digits.size() > width) return "%" + digits;
  return std::string(width - digits.size(), ' ') + digits;
}

bool is_transmit_key(const std::string& key) {
  if (!is_extended(key)) return false;
  int scan = scan_code_of(key);
  return scan == scan::kAltT || scan == scan::kPgUp;
}

// While the review is shown every key is the review's, the transmission's
// own keys included; the transmission hands each one on and goes on.
bool reviewing(const SessionState& s) { return screen_review_shown(s.dev); }

// A key the transmission does not keep for itself: a command key, or any
// key for the review.
bool hands_on(const SessionState& s, const std::string& key) {
  return is_extended(key) || (!key.empty() && reviewing(s));
}

// Also the wait for room before a block: the line takes one block at a
// time, as the transmit buffer holds one, so a slow line paces the sending
// instead of queueing the file until the port refuses it. A line that does
// not drain (a remote that has stopped reading) holds the transmission as
// an XOFF does: the transmit command still ends it, and other keys typed
// meanwhile wait for the transmission's next read of a key. Once a command
// key waits there, the keys typed after it stay in the keyboard: they are
// that command's (the name at its prompt, say).
void wait_for_drain(SessionState& s) {
  TransmitState& t = s.transmit;
  while ((uart_read(s.dev, s.work.uart_status_register) & kTransmitterEmpty) != kTransmitterEmpty) {
    bool command_waits = !t.held_keys.empty() && is_extended(t.held_keys.back());
    std::string key = command_waits ? std::string() : poll_key(s.dev);
    if (is_transmit_key(key) && !reviewing(s)) {
      t.end_asked = true;
      return;
    }
    if (!key.empty()) t.held_keys.push_back(key);
    pause_exactly(s, kDrainPollTicks);
  }
}

// The next key for the transmission: one typed during a drain first.
std::string next_key(SessionState& s) {
  std::vector<std::string>& held = s.transmit.held_keys;
  if (held.empty()) return poll_key(s.dev);
  std::string key = held.front();
  held.erase(held.begin());
  return key;
}

// A figure shorter than the one before it (".99" after "%1.00") leaves
// none of that one's digits behind.
void show_progress(SessionState& s) {
  std::string figure = progress_figure(s);
  figure.resize(kFigureWidth, ' ');
  screen_locate(s.dev, 25, kFigureColumn);
  screen_put(s.dev, figure);
}

// A count of six digits or more starts further left, so that it ends by
// column 79 as the shorter ones do: column 80 is drawn by nothing that comes
// after, and would keep its last digit.
void show_block_count(SessionState& s) {
  int row = cursor_row(s.dev), col = cursor_col(s.dev);
  std::string count = number_text(std::ceil(static_cast<double>(s.transmit.file_size) / kBlock));
  int width = static_cast<int>(count.size());
  screen_locate(s.dev, 25, std::max(1, std::min(kFigureColumn, 80 - width)));
  screen_put(s.dev, count);
  screen_locate(s.dev, row, col);
}

std::string status_suffix(TransmitMode mode) {
  switch (mode) {
    case TransmitMode::Xmodem: return "  # of blocks:";
    case TransmitMode::Ymodem:
    case TransmitMode::Zmodem: return "";
    case TransmitMode::Paced: return "  percent remain:";
    case TransmitMode::Plain:
    case TransmitMode::Binary: break;
  }
  return "   min. remain:";
}

// The text of a block goes on where the previous block's ended, over an
// "<<XOFF>>" written since and away from the figure on row 25.
void back_to_text(SessionState& s) {
  screen_locate(s.dev, s.transmit.text_row, s.transmit.text_col);
}

// A command key read during the transmission: the transmission stays
// active and goes on, below the command's text, when the loop comes back.
// The review takes its keys where the terminal's keys go.
Next hand_to_command(const SessionState& s, const std::string& key) {
  return Next{reviewing(s) ? Step::KeyStep : Step::CommandKey, key, 0};
}

Next last_block(SessionState& s) {
  TransmitState& t = s.transmit;
  std::string record = record_get(s.dev, kTransmitChannel, t.block_number);
  back_to_text(s);
  bool paced = t.mode == TransmitMode::Paced;
  bool binary = t.mode == TransmitMode::Binary;
  int64_t count = kBlock * (t.block_number - 1);
  std::string out;  // sent, and shown unless binary, a line at a time
  for (char c : record) {
    if (++count > t.file_size || (!binary && c == kEndOfFile)) break;
    if (paced && c == kLineFeed) continue;
    out += c;
    if (!(paced && c == kReturn)) continue;
    send(s, out);
    show_text(s, out);
    out.clear();
    pace_wait(s, true);
    t.command_pending = false;
    if (t.end_asked) return terminate_transmission(s);
  }
  if (!out.empty()) wait_for_drain(s);
  if (t.end_asked) return terminate_transmission(s);
  send(s, out);
  if (!binary) show_text(s, out);
  read_waiting(s);
  return end_of_transmission(s);
}

// A binary file goes out with 8 data bits and no parity, as the prompt's
// notice says, so that bit 7 survives a line set to 7 bits; the frame keeps
// its length, and both ends of the transmission restore the user's format.
void eight_data_bits(SessionState& s) {
  PlaceScope at(s.dev, place::kTransmit);
  set_eight_bit_format(s);
}

}  // namespace

Next transmit_command(SessionState& s) {
  TransmitState& t = s.transmit;
  if (t.active) return terminate_transmission(s);
  t.mode = TransmitMode::Plain;
  beep(s.dev);
  screen_put_line(s.dev, "");
  screen_put_line(s.dev, "===TRANSMIT A FILE===");
  if (!prompt_file_reply(s, FileCommand::Transmit)) return go(Step::LoopTop);
  // A batch opens its files one after another as it sends them.
  bool batch = t.mode == TransmitMode::Ymodem || t.mode == TransmitMode::Zmodem;
  if (!batch) {
    PlaceScope at(s.dev, place::kTransmit);
    file_open(s.dev, kTransmitChannel, t.file_name, FileMode::Random, kBlock);
    t.file_size = file_length(s.dev, kTransmitChannel);
  }
  show_status(s, " Transmitting " + s.file_prompt.last_transmit + " (ALT-T to terminate)" +
                     status_suffix(t.mode));
  bool xmodem = t.mode == TransmitMode::Xmodem;
  if (xmodem) {
    show_block_count(s);
  } else if (!batch) {
    PlaceScope at(s.dev, place::kTransmit);
    tell_remote(s, kStartMessage);
  }
  t.active = true;
  if (batch) return batch_transmit_files(s);
  return xmodem ? xmodem_transmit_file(s) : ascii_transmit(s);
}

Next ascii_transmit(SessionState& s) {
  TransmitState& t = s.transmit;
  if (t.mode == TransmitMode::Binary) {
    screen_put_line(s.dev, "(sending file as binary...)");
    eight_data_bits(s);
  }
  t.bytes_per_minute = numeric_value(s.line.baud) * 6;
  t.block_number = 0;
  t.pace_rest.clear();
  t.xoff_hold = false;
  t.command_pending = false;
  t.held_keys.clear();
  t.end_asked = false;
  save_text_place(s);
  return continue_transmission(s, false);
}

Next continue_transmission(SessionState& s, bool resumed) {
  TransmitState& t = s.transmit;
  PlaceScope at(s.dev, place::kTransmit);
  // After a command or an alert the text goes on below what they wrote.
  if (resumed) save_text_place(s);
  // Keys typed for the review meanwhile are all served before the next
  // block, rather than one a block.
  if (reviewing(s)) {
    std::string key = next_key(s);
    if (!key.empty()) return hand_to_command(s, key);
  }
  if (t.xoff_hold) {
    std::string key = flow_check(s);
    if (hands_on(s, key)) return hand_to_command(s, key);
  }
  std::string block;
  if (!t.pace_rest.empty()) {
    block = t.pace_rest;
  } else {
    ++t.block_number;
    if (t.block_number * kBlock >= t.file_size) return last_block(s);
    show_progress(s);
    block = record_get(s.dev, kTransmitChannel, t.block_number);
  }
  back_to_text(s);
  if (t.mode == TransmitMode::Paced) {
    paced_send(s, block);
    if (t.end_asked) return terminate_transmission(s);
    if (t.command_pending) {
      t.command_pending = false;
      return hand_to_command(s, t.pace_key);
    }
  } else {
    wait_for_drain(s);
    if (t.end_asked) return terminate_transmission(s);
    send(s, block);
    if (t.mode == TransmitMode::Plain) show_text(s, block);
  }
  save_text_place(s);
  std::string key = flow_check(s);
  if (key.empty()) key = next_key(s);
  if (hands_on(s, key)) return hand_to_command(s, key);
  return go(Step::TransmitTurn);
}

// The minutes left ends by column 79, since writing column 80 of row 25 would
// scroll the screen: a figure too long for its picture loses its decimal,
// and one that is still too long shows as "%99999".
std::string progress_figure(SessionState& s) {
  const TransmitState& t = s.transmit;
  double rest = static_cast<double>(t.file_size - kBlock * t.block_number);
  if (t.mode == TransmitMode::Paced) return picture(rest / static_cast<double>(t.file_size), 0, 2);
  double minutes = rest / t.bytes_per_minute;
  std::string figure = picture(minutes, 3, 1);
  if (figure.size() <= kFigureWidth) return figure;
  return "%" + std::to_string(std::lround(std::min(minutes, 99999.0)));
}

// The lines of the block after one that a command key interrupted wait in
// pace_rest and go out first when the transmission comes back, so a
// command given meanwhile costs the remote none of the file.
void paced_send(SessionState& s, const std::string& block) {
  TransmitState& t = s.transmit;
  t.pace_rest.clear();
  std::string line;
  for (size_t i = 0; i < block.size(); ++i) {
    char c = block[i];
    if (c == kLineFeed) continue;
    if (c != kReturn) {
      line += c;
      continue;
    }
    line += " \r";
    send(s, line);
    show_text(s, line.substr(0, line.size() - 2) + "\r");
    line.clear();
    t.pace_key.clear();
    pace_wait(s);
    if (t.end_asked) return;
    if (t.command_pending) {
      t.pace_rest = block.substr(i + 1);
      return;
    }
  }
  send(s, line);
  show_text(s, line);
}

void pace_wait(SessionState& s, bool from_drain) {
  TransmitState& t = s.transmit;
  for (bool first = true;; first = false) {
    if (!(first && from_drain) && hands_on(s, t.pace_key)) {
      t.command_pending = true;
      return;
    }
    wait_for_drain(s);
    if (t.end_asked) return;
    if (t.pace_value > 0) {
      pause_exactly(s, t.pace_value * kTicksPerPacedSecond);
      return;
    }
    std::string got = read_waiting(s);
    show_text(s, got);
    // Nothing read is searched as one NUL, so an empty prompt text is found.
    std::string searched = got.empty() ? std::string(1, '\0') : got;
    if (got.size() > kLongestPrompt) searched.clear();
    t.pace_key = next_key(s);
    bool found = !searched.empty() && searched.find(t.pace_text) != std::string::npos;
    if (found || (t.pace_key == " " && !reviewing(s))) return;
    if (got.empty() && t.pace_key.empty()) devices_idle(s.dev);
  }
}

std::string flow_check(SessionState& s) {
  TransmitState& t = s.transmit;
  for (;;) {
    std::string got = read_waiting(s);
    if (got.find(kXoffChar) != std::string::npos) {
      t.xoff_hold = true;
      set_bright_colours(s);
      screen_put(s.dev, "<<XOFF>>");
      set_normal_colours(s);
    }
    if (t.xoff_hold && got.find(kXonChar) != std::string::npos) {
      t.xoff_hold = false;
      return "";
    }
    if (!t.xoff_hold) return "";
    std::string key = next_key(s);
    if (key.empty() && got.empty()) devices_idle(s.dev);
    // The review's keys and the hang-up (which asks first) are handed on
    // with the hold kept: the next turn comes back to it before its block.
    if (!key.empty() && reviewing(s)) return key;
    if (!is_extended(key)) continue;
    int scan = scan_code_of(key);
    if (scan == scan::kAltH) return key;
    if (scan == scan::kAltO) {
      t.xoff_hold = false;
      return "";
    }
    // The transmit command still ends a held transmission.
    if (is_transmit_key(key)) {
      t.xoff_hold = false;
      return key;
    }
  }
}

Next end_of_transmission(SessionState& s) {
  TransmitState& t = s.transmit;
  t.active = false;
  t.end_asked = false;
  t.held_keys.clear();
  t.mode = TransmitMode::Plain;
  beep(s.dev);
  screen_put_line(s.dev, "");
  restore_line_format(s);
  screen_put_line(s.dev, "===END OF FILE  " + t.file_name + "===");
  resume_printout(s);
  restore_status(s);
  tell_remote(s, kEndMessage);
  return go(Step::LoopTop);
}

Next terminate_transmission(SessionState& s) {
  TransmitState& t = s.transmit;
  t.active = false;
  t.end_asked = false;
  t.held_keys.clear();
  t.mode = TransmitMode::Plain;
  restore_line_format(s);
  beep(s.dev);
  screen_put_line(s.dev, "");
  screen_put_line(s.dev, "===TRANSMISSION OF FILE " + t.file_name + " TERMINATED===");
  resume_printout(s);
  restore_status(s);
  tell_remote(s, kTerminatedMessage);
  return go(Step::LoopTop);
}

Next end_transmission_for_hang_up(SessionState& s) {
  terminate_transmission(s);
  return go(Step::HangUpLine);
}

}  // namespace qv
