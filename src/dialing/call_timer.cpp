/*
 * Draws a three-row box showing how many minutes the call has lasted, worked out from its stored
 * start time and the clock, then returns the cursor to its saved place.
 */
#include <string>
#include <string_view>

#include "core/session_state.h"
#include "devices/devices.h"
#include "devices/numeric_text.h"
#include "dialing/dialer.h"
#include "session/status_line.h"

namespace qv {

namespace {

constexpr int kMinutesPerDay = 1440;
constexpr int kBoxColumn = 39;
constexpr size_t kBoxInside = 38;

// Minutes since midnight of an hh:mm:ss text; the seconds do not count.
int minute_of_day(std::string_view time) {
  return 60 * whole_number(time.substr(0, 2)) + whole_number(time.substr(3, 2));
}

// The minute changes of the clock since the call began, across one midnight.
int elapsed_minutes(SessionState& s) {
  const std::string& start = s.dialing.call_start;
  // This must come before the parsing: substr(3, 2) in minute_of_day would throw on a
  // two-character text.
  if (start == "--") return 0;
  int elapsed = minute_of_day(clock_time(s.dev)) - minute_of_day(start);
  // From 23:50 to 00:10 is 10 - 1430 = -1420, and a day added makes 20.
  return elapsed < 0 ? elapsed + kMinutesPerDay : elapsed;
}

std::string border(char left, char right) { return left + std::string(kBoxInside, '\xcd') + right; }

}  // namespace

Next call_timer(SessionState& s) {
  int elapsed = elapsed_minutes(s);
  screen_locate(s.dev, 1, kBoxColumn);
  screen_put(s.dev, border('\xd5', '\xb8'));
  screen_locate(s.dev, 2, kBoxColumn);
  screen_put(s.dev, "\xb3  Elapsed time this call = ");
  set_bright_colours(s);
  screen_put(s.dev, number_field(elapsed) + " min     ");
  // Placed by column, 39 + 38 + 1 = 78, so the side meets the borders however wide the number is.
  screen_locate(s.dev, 2, kBoxColumn + static_cast<int>(kBoxInside) + 1);
  set_normal_colours(s);
  screen_put(s.dev, "\xb3");
  screen_locate(s.dev, 3, kBoxColumn);
  screen_put(s.dev, border('\xc0', '\xd9'));
  screen_locate(s.dev, s.prompt.saved_row, s.prompt.saved_col);
  return go(Step::LoopTop);
}

}  // namespace qv
