#pragma once

// The whole program on test doubles: virtual time, scripted keys, a
// simulated COM1, files in a temporary directory, a printer that keeps what
// it prints, a loudspeaker that writes down its beeps. Tests drive it one
// continuation at a time and read the screen model.

#include <functional>
#include <string>
#include <string_view>

#include "core/session_state.h"
#include "devices/cp437.h"
#include "devices/devices.h"
#include "program/driver.h"
#include "support/fake_printer.h"
#include "support/faulty_file_system.h"
#include "support/recording_sound.h"
#include "support/scripted_keyboard.h"
#include "support/simulated_line.h"
#include "support/virtual_clock.h"

namespace qv::test {

// Virtual time that lets a test look at the screen whenever the program
// waits (the key wait of start-up, the pause of the exit, an idle terminal).
struct WatchingClock : VirtualClock {
  void wait(int64_t deadline_us, bool wake_on_input) override {
    if (on_wait) on_wait();
    VirtualClock::wait(deadline_us, wake_on_input);
  }
  void wait_for_input(int64_t deadline_us) override {
    if (on_wait) on_wait();
    VirtualClock::wait_for_input(deadline_us);
  }
  void wait_for_line(int64_t deadline_us) override {
    if (on_wait) on_wait();
    VirtualClock::wait_for_line(deadline_us);
  }
  std::function<void()> on_wait;
};

struct ProgramRig {
  ProgramRig() {
    dev.clock = &clock;
    dev.keyboard = &keys;
    dev.files = &disk;
    dev.printer = &printer;
    dev.sound = &sound;
    dev.find_port = [this](std::string_view port) -> LineBackend* {
      return port == "COM1" ? &com1 : nullptr;
    };
  }

  // Runs continuations until the program would idle with nothing scripted
  // (or ends); returns the continuation it stopped at. Bounded.
  Next settle(Next next, int max_steps = 200000) {
    for (int i = 0; i < max_steps && next.step != Step::Exit; ++i) {
      bool idles = next.step == Step::Idle || next.step == Step::AltKeyIdle;
      if (idles && nothing_scripted()) return next;
      next = run_step(s, next);
    }
    return next;
  }
  bool nothing_scripted() const {
    return keys.pending() == 0 && !keys.hang_up_scripted() && com1.undelivered() == 0;
  }
  // Start-up until the terminal loop's top, then the loop until it idles.
  Next start() { return settle(go(Step::Startup)); }
  // A running terminal: start-up with a key for its key wait, then the
  // screen and the record of sounds and sent text cleared.
  void start_terminal() {
    keys.type(" ");
    start();
    com1.clear_sent();
    sound.sounds.clear();
  }

  // An extended key typed in the running terminal (and then the text given),
  // and the loop until it idles.
  Next press(int scan, std::string_view typed = {}) {
    keys.extended(scan).type(typed);
    return settle(go(Step::LoopTop));
  }
  void clear_screen_at(int r, int c) {
    screen_clear(dev);
    screen_locate(dev, r, c);
  }

  // A row's 80 characters in UTF-8 with trailing blanks removed.
  static std::string row_text(const ScreenRow& cells) {
    std::string codes;
    for (const Cell& c : cells) codes += static_cast<char>(c.ch);
    codes.erase(codes.find_last_not_of(' ') + 1);
    return cp437_to_utf8(codes);
  }
  // Screen row r, as row_text gives it.
  std::string row(int r) const {
    screen_char_at(dev, r, 1);  // a row off the screen fails as the services fail
    return row_text(screen_row(dev.screen, dev.screen.show_page, r));
  }
  // Rows first to last, each with a line end.
  std::string rows(int first, int last) const {
    std::string text;
    for (int r = first; r <= last; ++r) text += row(r) + "\n";
    return text;
  }
  std::string screen() const {
    std::string text;
    for (int r = 1; r <= 25; ++r) text += row(r) + "\n";
    return text;
  }
  const Cell& cell(int r, int c) const {
    return screen_row(dev.screen, dev.screen.show_page, r)[c - 1];
  }

  WatchingClock clock;
  ScriptedKeyboard keys{clock};
  SimulatedLine com1{clock};
  FaultyFileSystem disk;
  FakePrinter printer;
  RecordingSound sound{clock};
  Devices dev;
  SessionState s{dev};
};

}  // namespace qv::test
