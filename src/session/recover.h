#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "core/next.h"
#include "devices/device_error.h"

namespace qv {

struct SessionState;

// The one decider after a failure: applies the first rule that matches the
// failure's number and place and says where the program goes on. A failure
// raised by a rule's own action is thrown as UnhandledFailure.
Next recover(SessionState& s, const DeviceError& error);

// Runs a step of a part that owns some continuations of the recovery. A
// failure inside goes to the recovery; when it continues at one of `own`,
// that continuation is given back and the part goes on there; any other
// leaves the part as a Detour, which the driver takes. Nothing: the step ran
// through. The failed step is never resumed.
template <class StepBody>
std::optional<Step> run_recovering(SessionState& s, std::initializer_list<Step> own,
                                   StepBody&& body) {
  try {
    body();
    return std::nullopt;
  } catch (const DeviceError& e) {
    Next next = recover(s, e);
    for (Step step : own) {
      if (next.step == step) return step;
    }
    throw Detour{next};
  }
}

// The same for a part that owns one continuation: true when the step ran
// through, false when the part goes on at `own`.
template <class StepBody>
bool run_recovering(SessionState& s, Step own, StepBody&& body) {
  return !run_recovering(s, {own}, std::forward<StepBody>(body));
}

// The number (1-23) of the rule recover would apply.
int matching_rule(const SessionState& s, const DeviceError& error);

// What a file failure number says to the user ("File not found."); empty for
// any other number.
std::string file_error_text(int number);
// The non-recoverable report on row 25; the program then ends.
Next report_fatal(SessionState& s, const DeviceError& error);
// The text of that report, which the program also hands to its caller.
std::string fatal_report_text(const DeviceError& error);
// The same with what the device said about the failure, for standard error.
std::string exit_report_text(const DeviceError& error);

}  // namespace qv
