#pragma once

#include <string>

#include "core/next.h"
#include "devices/device_error.h"

namespace qv {

struct SessionState;

// The one decider after a failure: applies the first rule that matches the
// failure's number and place and says where the program goes on. A failure
// raised by a rule's own action is thrown as UnhandledFailure.
Next recover(SessionState& s, const DeviceError& error);

// Runs a step of a part that owns the continuation `own`. A failure inside
// goes to the recovery; when the recovery continues at `own`, the part goes
// on there (false is returned: the step did not run through); any other
// continuation leaves the part as a Detour, which the driver takes. True:
// the step ran through.
template <class StepBody>
bool run_recovering(SessionState& s, Step own, StepBody&& body) {
  try {
    body();
    return true;
  } catch (const DeviceError& e) {
    Next next = recover(s, e);
    if (next.step != own) throw Detour{next};
    return false;
  }
}

// The number (1-23) of the rule recover would apply.
int matching_rule(const SessionState& s, const DeviceError& error);

// "<<", the status text and ">>" at the cursor in the bright colours.
void show_alert(SessionState& s);
// The status text for a file failure number; others leave it as it was.
void file_error_text(SessionState& s, int number);
// The non-recoverable report on row 25; the program then ends.
Next report_fatal(SessionState& s, const DeviceError& error);
// The text of that report, which the program also hands to its caller.
std::string fatal_report_text(const DeviceError& error);
// The same with what the device said about the failure, for standard error.
std::string exit_report_text(const DeviceError& error);

}  // namespace qv
