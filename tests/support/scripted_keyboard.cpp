#include "support/scripted_keyboard.h"

#include <algorithm>

namespace qv::test {

ScriptedKeyboard::ScriptedKeyboard(VirtualClock& clock) : clock_(clock) {
  clock_.add_source([this] { return next_due_us(); });
  clock_.add_source([this] { return hang_up_due_us(); }, VirtualClock::SourceKind::EndRequest);
}

std::string ScriptedKeyboard::take_key() {
  if (queue_.empty() || queue_.front().due_us > clock_.now_us()) return "";
  std::string k = std::move(queue_.front().key);
  queue_.pop_front();
  ++taken_;
  return k;
}

int ScriptedKeyboard::hang_up_status() const {
  return hang_up_scripted() && clock_.now_us() >= hang_up_us_ ? hang_up_status_ : 0;
}

// A hang-up that has come is no event to wait for any more: a wait for input
// after it, with nothing else to come, stalls the clock instead of spinning.
int64_t ScriptedKeyboard::hang_up_due_us() const {
  return hang_up_scripted() && clock_.now_us() < hang_up_us_ ? hang_up_us_ : -1;
}

int64_t ScriptedKeyboard::next_due_us() const {
  int64_t key = queue_.empty() ? -1 : queue_.front().due_us;
  int64_t hang_up = hang_up_due_us();
  if (key < 0) return hang_up;
  return hang_up < 0 ? key : std::min(key, hang_up);
}

ScriptedKeyboard& ScriptedKeyboard::at_tick(double tick) { return at_us(ticks_to_us(tick)); }

ScriptedKeyboard& ScriptedKeyboard::at_us(int64_t us) {
  script_us_ = us;
  return *this;
}

ScriptedKeyboard& ScriptedKeyboard::now() {
  script_us_ = -1;
  return *this;
}

// Keeps the queue ordered by due time; keys due at the same time stay in the
// order they were scripted.
ScriptedKeyboard& ScriptedKeyboard::key(std::string k) {
  int64_t due = script_us_ < 0 ? clock_.now_us() : script_us_;
  auto later = std::upper_bound(queue_.begin(), queue_.end(), due,
                                [](int64_t t, const Scripted& s) { return t < s.due_us; });
  queue_.insert(later, Scripted{due, std::move(k)});
  return *this;
}

ScriptedKeyboard& ScriptedKeyboard::hang_up(int status) {
  hang_up_us_ = script_us_ < 0 ? clock_.now_us() : script_us_;
  hang_up_status_ = status;
  return *this;
}

ScriptedKeyboard& ScriptedKeyboard::type(std::string_view text) {
  for (char c : text) key(std::string(1, c));
  return *this;
}

ScriptedKeyboard& ScriptedKeyboard::extended(int scan) {
  return key(std::string{'\0', static_cast<char>(scan)});
}

}  // namespace qv::test
