#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "devices/keyboard_backend.h"
#include "support/virtual_clock.h"

namespace qv::test {

// Keys a test types: each becomes available at the virtual time it was
// scripted for (at once by default), in the order scripted. The keyboard tells
// the clock when its next key is due, so a wait for input jumps straight to it.
//
//   ScriptedKeyboard keys(clock);
//   keys.type("AB").extended(59);            // waiting now
//   keys.at_tick(100).type("Y").enter();     // from tick 100 on
//   keys.at_tick(200).hang_up();             // the terminal goes at tick 200
//
// Build it after the clock and let it go before the clock waits again.
class ScriptedKeyboard : public KeyboardBackend {
 public:
  explicit ScriptedKeyboard(VirtualClock& clock);

  std::string take_key() override;
  int hang_up_status() const override;

  // Keys scripted from now on become available at that virtual time
  // (absolute); keys scripted for an earlier time still come first.
  ScriptedKeyboard& at_tick(double tick);
  ScriptedKeyboard& at_us(int64_t us);
  // Back to "available at once" (the clock's current time).
  ScriptedKeyboard& now();

  // One key per character ("\x03" is Ctrl-Break, "\x08" backspace).
  ScriptedKeyboard& type(std::string_view text);
  // NUL and the scan code: extended(59) is F1.
  ScriptedKeyboard& extended(int scan);
  ScriptedKeyboard& enter() { return type("\r"); }
  // One key exactly as take_key returns it.
  ScriptedKeyboard& key(std::string k);
  // The terminal goes away at the scripted time, and the program is to end
  // with the status (129: a SIGHUP's).
  ScriptedKeyboard& hang_up(int status = 129);

  // Keys scripted but not yet taken, whether due or not.
  size_t pending() const { return queue_.size(); }
  int taken() const { return taken_; }
  // A hang-up is scripted, whether it has come or not.
  bool hang_up_scripted() const { return hang_up_us_ >= 0; }
  // Time the next key or the hang-up is due (-1 when none is still to come).
  int64_t next_due_us() const;
  // The hang-up still to come, which ends any wait, not only one for keys.
  int64_t hang_up_due_us() const;

 private:
  struct Scripted {
    int64_t due_us;
    std::string key;
  };

  VirtualClock& clock_;
  int64_t script_us_ = -1;  // -1: the clock's time when the key is scripted
  std::deque<Scripted> queue_;
  int taken_ = 0;
  int64_t hang_up_us_ = -1;
  int hang_up_status_ = 0;
};

}  // namespace qv::test
