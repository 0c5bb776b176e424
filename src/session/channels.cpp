#include "session/channels.h"

#include <string>
#include <utility>

#include "core/channels.h"
#include "core/places.h"
#include "core/session_state.h"
#include "devices/control_chars.h"
#include "devices/devices.h"
#include "session/recover.h"

namespace qv {

namespace {

constexpr size_t kPrintRemainder = 220;

}  // namespace

// The channel writes straight through to the file: nothing captured waits
// in the program for a later flush.
void capture_write(SessionState& s, std::string_view block) {
  if (!s.capture.active || s.capture.xmodem || block.empty()) return;
  PlaceScope at(s.dev, place::kCaptureWrite);
  file_write(s.dev, kCaptureChannel, block);
}

void resume_capture(SessionState& s) {
  PlaceScope at(s.dev, place::kResumeCapture);
  file_close(s.dev, kCaptureChannel);
  if (s.capture.active) file_open(s.dev, kCaptureChannel, s.capture.file_name, FileMode::Append);
}

bool printer_holds_channel(const SessionState& s) { return s.printout.on && !s.transmit.active; }

void set_printout(SessionState& s, bool on) {
  s.printout.on = on;
  s.printout.init_owed = on && s.transmit.active;
}

// A printer that fails while it is being opened is let go before the failure
// goes on to the recovery, which does not close it in every case.
void open_printer(SessionState& s) {
  PlaceScope at(s.dev, place::kPrintoutOn);
  try {
    file_open(s.dev, kPrintChannel, s.work.print_port, FileMode::Output);
    file_write(s.dev, kPrintChannel, s.work.print_init);
  } catch (const DeviceError&) {
    try {
      file_close(s.dev, kPrintChannel);
    } catch (const DeviceError&) {
    }
    throw;
  }
}

// A transmission keeps its file on channel 3.
void printout_off(SessionState& s) {
  bool printer_open = printer_holds_channel(s);
  s.printout.on = false;
  if (printer_open) file_close(s.dev, kPrintChannel);
}

// The print device and the file being sent share channel 3. The transmission
// keeps it; printout waits until the transmission has ended, and its "Print
// init." goes out then if it went on meanwhile. A printer that
// does not open again switches printout off (the recovery says so) and the
// command goes on to its end: its status line, its last message.
void resume_printout(SessionState& s) {
  PlaceScope at(s.dev, place::kResumePrintout);
  file_close(s.dev, kPrintChannel);
  if (s.transmit.active) {
    file_open(s.dev, kTransmitChannel, s.transmit.file_name, FileMode::Random, 128);
  } else if (s.printout.on) {
    run_recovering(s, Step::EndOfFlush, [&] {
      file_open(s.dev, kPrintChannel, s.work.print_port, FileMode::Output);
      if (std::exchange(s.printout.init_owed, false))
        file_write(s.dev, kPrintChannel, s.work.print_init);
    });
  }
}

void print_text(SessionState& s, std::string_view text) {
  if (!s.printout.on) return;
  s.printout.buffer += text;
  flush_printout(s);
}

void flush_printout(SessionState& s) {
  std::string& buffer = s.printout.buffer;
  for (size_t bs = buffer.find(kBackspace); bs != std::string::npos && bs > 0;
       bs = buffer.find(kBackspace)) {
    buffer.erase(bs - 1, 2);
  }
  if (!printer_holds_channel(s)) {
    buffer.clear();
    return;
  }
  run_recovering(s, Step::EndOfFlush, [&] {
    PlaceScope at(s.dev, place::kPrintout);
    for (size_t cr = buffer.find(kReturn); cr != std::string::npos; cr = buffer.find(kReturn)) {
      std::string line = buffer.substr(0, cr);
      buffer.erase(0, cr + 1);
      file_write_line(s.dev, kPrintChannel, line);
    }
    if (buffer.size() > kPrintRemainder) {
      std::string rest = std::move(buffer);
      buffer.clear();
      file_write(s.dev, kPrintChannel, rest);
    }
  });
}

void print_what_is_left(SessionState& s) {
  if (printer_holds_channel(s) && !s.printout.buffer.empty())
    file_write(s.dev, kPrintChannel, std::exchange(s.printout.buffer, {}));
}

void tell_remote(SessionState& s, std::string_view message) {
  if (s.line.messages && !message.empty() && line_is_open(s.dev)) line_write(s.dev, message);
}

}  // namespace qv
