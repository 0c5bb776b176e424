#include "transfer/view_delete.h"

#include <string>

#include "core/channels.h"
#include "core/places.h"
#include "core/session_state.h"
#include "devices/ascii.h"
#include "devices/devices.h"
#include "session/channels.h"
#include "session/recover.h"
#include "session/reply.h"
#include "session/status_line.h"
#include "transfer/file_prompt.h"

namespace qv {

namespace {

constexpr int kPageRows = 20;
constexpr int kPreviewLines = 5;
constexpr size_t kRowWidth = 80;

void message_line(SessionState& s, const std::string& text) {
  beep(s.dev);
  screen_put_line(s.dev, "");
  screen_put_line(s.dev, text);
}

// A line of a multiple of 80 characters has wrapped to a new row already.
void show_file_line(SessionState& s, const std::string& line) {
  if (!line.empty() && line.size() % kRowWidth == 0) {
    screen_put(s.dev, line);
  } else {
    screen_put_line(s.dev, line);
  }
}

int rows_of(const std::string& line) {
  return line.size() <= kRowWidth ? 1 : 1 + static_cast<int>(line.size() / kRowWidth);
}

// Up to 20 rows of the file; the end of the file ends the page early.
void show_page(SessionState& s) {
  run_recovering(s, Step::NextViewRow, [&] {
    PlaceScope at(s.dev, place::kViewRead);
    for (int rows = 1; rows <= kPageRows && !file_at_end(s.dev, kTransmitChannel);) {
      std::string line = file_read_line(s.dev, kTransmitChannel);
      show_file_line(s, line);
      rows += rows_of(line);
    }
  });
}

// True for the next page, false when the user ends the viewing.
bool next_page_wanted(SessionState& s) {
  for (;;) {
    std::string key = wait_for_key(s.dev);
    if (key == " ") return true;
    if (is_extended(key) && scan_code_of(key) == scan::kAltV) return false;
    beep(s.dev);
  }
}

bool view_at_end(SessionState& s) {
  PlaceScope at(s.dev, place::kViewRead);
  return file_at_end(s.dev, kTransmitChannel);
}

void show_preview(SessionState& s) {
  PlaceScope at(s.dev, place::kDeleteFile);
  screen_put_line(s.dev, "***The first 5 lines are:");
  for (int n = 0; n < kPreviewLines && !file_at_end(s.dev, kTransmitChannel); ++n)
    screen_put_line(s.dev, file_read_line(s.dev, kTransmitChannel));
}

void kept_in_use(SessionState& s) {
  beep(s.dev);
  screen_put_line(s.dev, " (not deleted, the file is in use)");
}

// A file another channel holds (the capture running into it) is kept:
// taking it away would leave that channel writing to a file with no name.
// So is the file being sent, whose channel this command borrows: the
// transmission reopens it afterwards.
void delete_file(SessionState& s) {
  PlaceScope at(s.dev, place::kDeleteFile);
  file_close(s.dev, kTransmitChannel);
  const std::string& name = s.file_prompt.file_reply;
  if (s.transmit.active && file_same(s.dev, name, s.transmit.file_name)) return kept_in_use(s);
  try {
    file_delete(s.dev, name);
  } catch (const DeviceError& e) {
    if (e.number != fail::kFileAlreadyOpen) throw;
    return kept_in_use(s);
  }
  beep(s.dev);
  screen_put_line(s.dev, " (deleted)");
}

}  // namespace

Next view_command(SessionState& s) {
  show_drive_space(s, s.work.logged_drive);
  message_line(s, "===VIEW A FILE===");
  if (!prompt_file_reply(s, FileCommand::View)) return go(Step::LoopTop);
  show_status(
      s, " Viewing " + s.file_prompt.last_view + "  Hit <space> to continue  (Alt-V to terminate)");
  screen_put(s.dev, "\r\r\r");
  for (;;) {
    if (view_at_end(s)) {
      message_line(s, "===END OF FILE " + s.file_prompt.view_file_name + " ===");
      break;
    }
    show_page(s);
    if (!next_page_wanted(s)) {
      message_line(s, "===VIEWING OF FILE " + s.file_prompt.view_file_name + " TERMINATED===");
      break;
    }
  }
  resume_printout(s);
  restore_status(s);
  return go(Step::LoopTop);
}

Next delete_command(SessionState& s) {
  message_line(s, "===DELETE A FILE===");
  if (!prompt_file_reply(s, FileCommand::Delete)) return go(Step::LoopTop);
  show_preview(s);
  screen_put(s.dev, "***ARE YOU SURE (y/n)?");
  std::string key = wait_for_key(s.dev);
  s.prompt.reply = is_extended(key) ? "" : key;
  if (!key.empty() && static_cast<unsigned char>(key[0]) >= ' ') screen_put(s.dev, key);
  screen_put_line(s.dev, "");
  upper_reply(s);
  if (s.prompt.reply == "Y") {
    delete_file(s);
  } else {
    screen_put_line(s.dev, " (not deleted)");
  }
  screen_put_line(s.dev, kProceed);
  resume_printout(s);
  return go(Step::LoopTop);
}

}  // namespace qv
