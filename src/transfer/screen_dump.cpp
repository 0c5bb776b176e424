/*
 * Appends a text copy of the screen to a file by borrowing the capture's channel. Any file open
 * there is closed first, and the ending step resumes the capture, restores the status row and puts
 * the cursor back at the place held in the prompt state.
 */
#include "transfer/screen_dump.h"

#include <string>

#include "core/channels.h"
#include "core/places.h"
#include "core/session_state.h"
#include "devices/devices.h"
#include "session/channels.h"
#include "session/status_line.h"

namespace qv {

namespace {

constexpr int kDumpRows = 24;
constexpr int kDumpColumns = 79;

// Rows 1-24 as the screen shows them, columns 1-79, then the dated trailer.
std::string dump_text(SessionState& s) {
  std::string text;
  // Room for 27 lines of 79 characters plus CR and LF, 2187 bytes: 24 rows and three trailer
  // lines.
  text.reserve((kDumpColumns + 2) * (kDumpRows + 3));
  for (int row = 1; row <= kDumpRows; ++row) {
    for (int col = 1; col <= kDumpColumns; ++col)
      text += static_cast<char>(screen_char_at(s.dev, row, col));
    text += "\r\n";
  }
  text += std::string(kDumpColumns, '-') + "\r\n";
  text += "===QUORVIN SCREENDUMP - " + clock_date(s.dev) + " at " + clock_time(s.dev) + "===\r\n";
  text += std::string(kDumpColumns, '=') + "\r\n";
  return text;
}

}  // namespace

Next screen_dump(SessionState& s) {
  tone(s.dev, 440, 2);
  const std::string& name = s.work.screendump_file;
  {
    PlaceScope at(s.dev, place::kDumpOpen);
    file_close(s.dev, kCaptureChannel);
    file_open(s.dev, kCaptureChannel, name, FileMode::Append);
  }
  // This overwrites row 25 before the screen is read, but the dump stops at row 24, so the message
  // stays out of the file.
  show_status(s, " Appending to " + name + " at " + clock_time(s.dev));
  {
    PlaceScope at(s.dev, place::kDumpWrite);
    file_write(s.dev, kCaptureChannel, dump_text(s));
    file_close(s.dev, kCaptureChannel);
  }
  return end_of_dump(s);
}

Next end_of_dump(SessionState& s) {
  // Copied first and applied last, so that nothing the calls between do to the cursor or the saved
  // place matters.
  int row = s.prompt.saved_row, col = s.prompt.saved_col;
  tone(s.dev, 660, 2);
  beep(s.dev);
  resume_capture(s);
  restore_status(s);
  screen_locate(s.dev, row, col);
  return go(Step::LoopTop);
}

}  // namespace qv
