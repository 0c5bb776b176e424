/*
 * Runs the paged directory screen as a small state machine in open_and_run, where each prompt
 * returns the At state to go to next. Page redraws everything from the file and passes on to
 * Command; Command pages, dials, leaves or goes to Revise; Revise changes one thing and returns to
 * Page, so the screen shows what was stored. The page number and the header texts live in
 * s.dialing, and replies pass through s.prompt.reply, which the next read overwrites. The
 * directory borrows the capture file's channel, so each way out closes the directory before the
 * capture resumes.
 */
#include "dialing/dialing_directory.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "core/channels.h"
#include "core/places.h"
#include "core/session_state.h"
#include "devices/devices.h"
#include "devices/numeric_text.h"
#include "dialing/dialer.h"
#include "dialing/directory_file.h"
#include "session/channels.h"
#include "session/recover.h"
#include "session/reply.h"
#include "session/status_line.h"

namespace qv {

namespace {

constexpr int kPages = 4;
constexpr int kEntriesPerPage = 15;
constexpr int kPromptRow = 21;
// The reply fields start right after their labels: "Dial entry #:" is 13 characters long, hence
// column 14, and "Revise/add entry #:" is 19, hence column 20.
constexpr int kCommandColumn = 14;
constexpr int kReviseColumn = 20;
// The header values start at column 55, so 24 characters end at column 78. The cut is for the
// display alone; dialing uses the whole prefix.
constexpr size_t kPrefixShown = 24;

constexpr std::string_view kColumnHeads =
    "   Name                             Phone #   Comm Param  Echo Mesg Strip Pace ";

struct PlacedText {
  int row, col;
  std::string_view text;
};

constexpr PlacedText kCommandPrompts[] = {
    {21, 1, "Dial entry #:             | or..."},
    {21, 39, "Enter: R to revise or add to directory"},
    {22, 46, "M for manual dialing"},
    {23, 42, "F / B to page through directory"},
    {24, 46, "X to exit to terminal"},
    {25, 27, "| For long distance service, precede entry # with +/-"},
};

constexpr PlacedText kRevisePrompts[] = {
    {21, 1, "Revise/add entry #:       | or..."}, {21, 39, "Enter:  M to change modem command"},
    {22, 43, "+ / - to change long distance #s"}, {23, 47, "C to clear directory entries"},
    {24, 47, "X to exit to dialing prompt"},
};

// Ties a revise reply to the label shown and the header record rewritten, so a further header text
// needs just another row in kHeaderEdits.
struct HeaderEdit {
  std::string_view reply;
  std::string_view label;
  int record;
};

constexpr HeaderEdit kHeaderEdits[] = {
    {"M", "Modem dialing command:", kModemCommandRecord},
    {"+", "Long distance +#:", kPlusPrefixRecord},
    {"-", "Long distance -#:", kMinusPrefixRecord},
};

// Where the directory goes on after a prompt.
enum class At { Page, Command, Revise, Leave };

void put_all(SessionState& s, const auto& texts) {
  for (const PlacedText& t : texts) put_at(s, t.row, t.col, t.text);
}

// The field of an invalid answer blanked for the answer asked again: all of
// what was typed, signs included, so that nothing of it stays in the field.
void refuse(SessionState& s, int col, size_t typed) {
  beep(s.dev);
  put_at(s, kPromptRow, col, std::string(typed, ' '));
}

// Compares as a double, so a typed number is known to be in range before whole_number turns it
// into an int.
bool in_range(double value, int first, int last) { return value >= first && value <= last; }

void draw_headers(SessionState& s) {
  // Reloads the header texts from the file into s.dialing, which is how a header edit takes effect
  // for the next dial.
  read_headers(s);
  const DialingState& d = s.dialing;
  put_at(s, 1, 30, " Modem dialing command = ");
  show_reply_text(s, d.modem_command);
  put_at(s, 2, 28, "Long distance service +# = ");
  show_reply_text(s, d.plus_prefix.substr(0, kPrefixShown));
  put_at(s, 3, 50, "-# = ");
  show_reply_text(s, d.minus_prefix.substr(0, kPrefixShown));
}

void draw_page(SessionState& s) {
  screen_clear(s.dev);
  screen_cursor(s.dev, false);
  put_at(s, 1, 1, "===DIALING DIRECTORY " + number_field(s.dialing.page) + "===");
  draw_headers(s);
  screen_locate(s.dev, 4, 1);
  set_reversed_colours(s);
  screen_put(s.dev, kColumnHeads);
  set_normal_colours(s);
  for (int n = first_on_page(s); n <= last_on_page(s); ++n)
    put_stored_at(s, entry_row(s, n), 1, entry_line(n, get_record(s, entry_record(n))));
  put_all(s, kCommandPrompts);
}

// The capture file takes channel 2 back; the directory is left on a clear screen.
void leave_directory(SessionState& s) {
  close_directory_file(s);
  resume_capture(s);
  screen_clear(s.dev);
}

bool take_sign(std::string& reply, char sign) {
  if (!reply.starts_with(sign)) return false;
  reply.erase(0, 1);
  return true;
}

// The dial with the entry's settings. A rejected entry comes back to the
// revise prompt through the recovery, with the page still on the screen.
At dial(SessionState& s, int entry, bool plus, bool minus, Next& out) {
  // `out` is assigned only when dial_entry returns; after a recovered failure it keeps its earlier
  // value and the revise prompt follows.
  bool dialled =
      run_recovering(s, Step::RevisePrompt, [&] { out = dial_entry(s, entry, plus, minus); });
  return dialled ? At::Leave : At::Revise;
}

At dialing_command(SessionState& s, Next& out) {
  for (;;) {
    screen_locate(s.dev, kPromptRow, kCommandColumn);
    screen_cursor(s.dev, true);
    read_reply(s, 3);
    upper_reply(s);
    // The signs come off the reply itself: a refused entry's message quotes
    // the reply as the number without them.
    std::string& reply = s.prompt.reply;
    // Measured before the signs come off, since refuse must blank them too: "+99" needs three
    // blanks, though the reply is then just "99".
    size_t typed = reply.size();
    bool plus = take_sign(reply, '+');
    bool minus = take_sign(reply, '-');
    int& page = s.dialing.page;
    if (reply == "R") return At::Revise;
    if (reply == "F" || reply == "B") {
      // Pages wrap at both ends: F on page 4 gives (3 + 1) % 4 + 1 = 1, and B on page 1 gives (0 +
      // 3) % 4 + 1 = 4. Adding kPages - 1 in place of subtracting 1 keeps the remainder from going
      // negative.
      page = (page - 1 + (reply == "F" ? 1 : kPages - 1)) % kPages + 1;
      return At::Page;
    }
    if (reply == "X" || reply == "M") {
      // Comes first because it clears the screen, on which the proceed text or the manual dialogue
      // is then written.
      leave_directory(s);
      if (reply == "X") screen_put_line(s.dev, kProceed);
      if (reply == "M") manual_dial(s);
      restore_status(s);
      out = go(Step::LoopTop);
      return At::Leave;
    }
    double value = numeric_value(reply);
    if (in_range(value, 1, kDirectoryEntries))
      return dial(s, whole_number(value), plus, minus, out);
    refuse(s, kCommandColumn, typed);
  }
}

At header_edit(SessionState& s, const HeaderEdit& edit) {
  clear_prompt_area(s);
  // Padded to 79 columns to cover the old label and reply at the start of row 21, which
  // clear_prompt_area leaves alone.
  put_at(s, kPromptRow, 1, left_field(edit.label, 79));
  screen_locate(s.dev, kPromptRow, static_cast<int>(edit.label.size()) + 2);
  read_reply(s, 36);
  // An empty answer is stored as well, and so empties that header text.
  put_record(s, edit.record, header_record(s.prompt.reply));
  return At::Page;
}

At clear_with_questions(SessionState& s) {
  clear_prompt_area(s);
  put_at(s, kPromptRow, 1, "Clear directory from entry #:");
  read_reply(s, 2);
  int first = whole_number(s.prompt.reply);
  // A start below 1 becomes 61, past the last entry, so that no entry is cleared. A range typed
  // backwards, such as 20 through 10, clears none either.
  if (first < 1) first = kDirectoryEntries + 1;
  screen_put(s.dev, " ... through entry #:");
  read_reply(s, 2);
  int last = std::min(whole_number(s.prompt.reply), kDirectoryEntries);
  screen_put_line(s.dev, "");
  screen_put(s.dev, "-- Are you sure (y/n)? ");
  read_reply(s, 1);
  upper_reply(s);
  if (s.prompt.reply == "Y") clear_entries(s, first, last);
  return At::Page;
}

At revise_prompt(SessionState& s) {
  clear_prompt_area(s);
  screen_cursor(s.dev, false);
  put_all(s, kRevisePrompts);
  for (;;) {
    screen_locate(s.dev, kPromptRow, kReviseColumn);
    screen_cursor(s.dev, true);
    read_reply(s, 2);
    upper_reply(s);
    // A copy, not a reference: revise_entry quotes this text in its closing question, after its
    // own reads have replaced s.prompt.reply.
    const std::string reply = s.prompt.reply;
    for (const HeaderEdit& edit : kHeaderEdits)
      if (reply == edit.reply) return header_edit(s, edit);
    if (reply == "C") return clear_with_questions(s);
    if (reply == "X") return At::Page;
    double value = numeric_value(reply);
    // Just the entries on the page shown are taken, 16 to 30 on page 2, because the entry dialogue
    // writes its answers into the entry's row on the screen.
    if (in_range(value, first_on_page(s), last_on_page(s))) {
      revise_entry(s, whole_number(value), reply);
      return At::Page;
    }
    refuse(s, kReviseColumn, reply.size());
  }
}

Next open_and_run(SessionState& s) {
  beep(s.dev);
  {
    PlaceScope at(s.dev, place::kDirectoryFile);
    // The capture is closed before the directory is opened, as both use channel 2.
    file_close(s.dev, kCaptureChannel);
  }
  open_or_create_directory(s);
  // Page 0 means that no page has been shown yet; otherwise the directory reopens at the page last
  // shown.
  if (s.dialing.page == 0) s.dialing.page = 1;
  Next out = go(Step::LoopTop);
  At at = At::Page;
  for (;;) {
    switch (at) {
      case At::Page:
        draw_page(s);
        at = At::Command;
        break;
      case At::Command: at = dialing_command(s, out); break;
      case At::Revise: at = revise_prompt(s); break;
      case At::Leave: return out;
    }
  }
}

// A failure that leaves the directory gives channel 2 back to the capture
// first: the capture's writes must never reach the directory file. The
// capture was closed on the way in, so it comes back also when the
// directory never opened.
void let_go(SessionState& s) {
  // The flag is tested because the failure may come before the opening or after a close, when
  // there is no directory to close.
  if (s.dialing.directory_open) close_directory_file(s);
  resume_capture(s);
}

}  // namespace

// Both kinds of exception are passed on unchanged once the channel has been handed back.
Next dialing_directory(SessionState& s) {
  try {
    return open_and_run(s);
  } catch (const DeviceError&) {
    let_go(s);
    throw;
  } catch (const Detour&) {
    let_go(s);
    throw;
  }
}

// Page 1 starts at 15 - 14 = 1 and page 4 at 60 - 14 = 46. The 14 is kEntriesPerPage less one and
// must change with it.
int first_on_page(const SessionState& s) { return kEntriesPerPage * s.dialing.page - 14; }
int last_on_page(const SessionState& s) { return kEntriesPerPage * s.dialing.page; }
// The column heads are on row 4, so the 15 entries take rows 5 to 19: entry 16 on page 2 is on row
// 5, entry 30 on row 19.
int entry_row(const SessionState& s, int entry) { return 4 + (entry - first_on_page(s) + 1); }

void clear_prompt_area(SessionState& s) {
  screen_cursor(s.dev, false);
  // Columns 1 to 26 of row 21 hold the label and the reply field, so the blanking starts at column
  // 27.
  put_at(s, kPromptRow, 27, std::string(52, ' '));
  for (int row = 22; row <= 25; ++row) put_at(s, row, 1, std::string(79, ' '));
  screen_cursor(s.dev, true);
}

void clear_question_row(SessionState& s) {
  screen_cursor(s.dev, false);
  put_at(s, 22, 1, std::string(79, ' '));
  screen_locate(s.dev, 22, 1);
  screen_cursor(s.dev, true);
}

void put_stored_at(SessionState& s, int row, int col, std::string_view text) {
  screen_locate(s.dev, row, col);
  show_reply_text(s, text);
}

void ask(SessionState& s, std::string_view question, int limit) {
  clear_question_row(s);
  screen_put(s.dev, question);
  read_reply(s, limit);
}

std::string entry_line(int entry, const DirectoryRecord& r) {
  // These widths must agree with the columns in the entry dialogue, which overwrites single fields
  // in place: the number starts at column 30, the speed at 47 and the parity at 52. The number is
  // right-aligned in its field, so its last 14 characters are the ones shown.
  std::string line = right_field(std::to_string(entry), 2) + "-" + r.name + "  " +
                     r.number.substr(kNumberWidth - 14) + "   " + r.speed + "-" + r.parity + "-" +
                     r.data_bits + "-" + r.stop_bits + "    " + r.echo + "    " + r.messages +
                     "   " + (r.strip_count == 0 ? " N " : number_field(r.strip_count)) + "  " +
                     (r.pacing_length == 0 ? "  N" : "p=" + r.pacing);
  // The strip count is shown as stored, and a long one would widen the line; the cut keeps it to
  // its row.
  if (line.size() > 79) line.resize(79);
  return line;
}

}  // namespace qv
