// The entry dialogue of the dialing directory: each question on row 22, each
// accepted answer shown at once in the entry's row of the page, the record
// written only when the user says the entry is right.

#include <string>
#include <string_view>

#include "core/session_state.h"
#include "devices/devices.h"
#include "dialing/dialing_directory.h"
#include "dialing/directory_file.h"
#include "session/reply.h"

namespace qv {

namespace {

constexpr int kGroupWidth = 8;

// The columns of an entry's row the answers go to.
namespace col {
constexpr int kName = 4, kNumber = 30, kSpeed = 47, kParity = 52, kDataBits = 54, kStopBits = 56;
constexpr int kEcho = 61, kMessages = 66, kStrips = 71, kPacing = 75;
}  // namespace col

struct EntryDialogue {
  SessionState& s;
  DirectoryRecord& r;
  int row;

  const std::string& reply() const { return s.prompt.reply; }
  void show(int col, std::string_view text) { put_stored_at(s, row, col, text); }
  void ask_upper(std::string_view question, int limit) {
    ask(s, question, limit);
    upper_reply(s);
  }
  // A one-letter answer for a field, or nothing written when it is empty.
  void letter(std::string_view question, char& field, int col, bool upper) {
    ask(s, question, 1);
    if (upper) upper_reply(s);
    if (reply().empty()) return;
    field = reply()[0];
    show(col, reply());
  }
  void yes_no(std::string_view question, char& field, int col) {
    ask_upper(question, 1);
    if (reply().empty()) return;
    field = reply() == "Y" ? 'Y' : 'N';
    show(col, std::string(1, field));
  }

  void name() {
    clear_prompt_area(s);
    ask(s, "Name: ", static_cast<int>(kNameWidth));
    if (!reply().empty()) r.name = left_field(reply(), kNameWidth);
    show(col::kName, left_field(r.name, kNameWidth + 1));
  }
  void number() {
    ask(s, "Phone number: ", static_cast<int>(kNumberWidth));
    if (reply().empty()) return;
    set_number(r, reply());
    show(col::kNumber, r.number.substr(kNumberWidth - 14));
  }
  void line_parameters() {
    ask_upper("Communications parameters ok (y/n)? ", 1);
    if (reply().empty() || reply() == "Y") return;
    ask(s, "Baud rate: ", static_cast<int>(kSpeedWidth));
    if (!reply().empty()) {
      r.speed = right_field(reply(), kSpeedWidth);
      show(col::kSpeed, r.speed);
    }
    letter("Parity: ", r.parity, col::kParity, true);
    letter("# data bits: ", r.data_bits, col::kDataBits, false);
    letter("# stop bits: ", r.stop_bits, col::kStopBits, false);
  }

  void strips_off() {
    r.strip_count = 0;
    r.strips = std::string(kStripsWidth, '/');
    clear_prompt_area(s);
    show(col::kStrips, "N");
  }
  void strips() {
    for (;;) {
      ask_upper("Strip/convert characters (y/n)? ", 1);
      if (reply().empty()) return;
      if (reply() == "0" || reply() == "N") return strips_off();
      if (reply() == "Y") return new_strips();
      beep(s.dev);
    }
  }
  // The new string typed until the user says it is right; "/" fills it up.
  std::string typed_strips() {
    for (;;) {
      put_at(s, 24, 1, "(please refer to instructions in the documentation)");
      put_at(s, 23, 1, "new strip/cnvt string: ");
      read_reply(s, static_cast<int>(kStripsWidth) - 2);
      std::string text = left_field(reply(), kStripsWidth);
      for (size_t i = reply().size(); i < kStripsWidth; ++i) text[i] = '/';
      put_at(s, 21, 40, "new string ok (y/n)?" + std::string(20, ' '));
      screen_locate(s.dev, 21, 61);
      read_reply(s, 1);
      upper_reply(s);
      if (reply() != "N") return text;
      put_at(s, 23, 1, std::string(79, ' '));
    }
  }
  // A string whose groups do not end at a "//" is refused and the old one
  // offered again.
  void new_strips() {
    for (;;) {
      clear_prompt_area(s);
      put_at(s, 22, 1, "old strip/cnvt string: ");
      show_reply_text(s, r.strips);
      put_at(s, 23, 1, "change this (y/n)? ");
      read_reply(s, 1);
      upper_reply(s);
      if (reply() != "Y") {
        put_at(s, 23, 1, std::string(20, ' '));
        return;
      }
      std::string text = typed_strips();
      std::optional<int> groups = strip_string_groups(text);
      if (!groups) {
        beep(s.dev);
        continue;
      }
      r.strips = text;
      r.strip_count = *groups;
      // A string with no group at all shows as no stripping, as the "N"
      // answer does, so the row never shows a count the entry has lost.
      clear_prompt_area(s);
      show(col::kStrips, *groups == 0 ? "N" : std::to_string(*groups));
      return;
    }
  }

  void pacing() {
    ask(s, "Pacing? p=", static_cast<int>(kPacingWidth));
    if (reply().empty()) return;
    if (reply() == "0" || reply() == "N" || reply() == "n") {
      r.pacing = left_field("N", kPacingWidth);
      r.pacing_length = 0;
      show(col::kPacing, "  N  ");
      return;
    }
    r.pacing = left_field(reply(), kPacingWidth);
    r.pacing_length = static_cast<int>(reply().size());
    show(col::kPacing, "p=" + r.pacing);
  }

  bool confirmed(const std::string& typed) {
    clear_prompt_area(s);
    clear_question_row(s);
    screen_put(s.dev, "Is entry #");
    show_reply_text(s, typed);
    screen_put(s.dev, " ok (y/n)? ");
    read_reply(s, 1);
    upper_reply(s);
    if (reply().empty() || reply() == "Y") return true;
    put_at(s, 22, 1, std::string(35, ' '));
    return false;
  }
};

}  // namespace

std::optional<int> strip_string_groups(std::string_view strips) {
  size_t at = strips.find("//");
  if (at == std::string_view::npos) return std::nullopt;
  size_t position = at + 1;  // counted from 1
  if (position == 1) return 0;
  if (position % kGroupWidth != 0) return std::nullopt;
  return static_cast<int>(position / kGroupWidth);
}

// A "no" at the end asks everything again, the answers just given being the
// values an empty answer keeps; nothing reaches the file until a "yes".
void revise_entry(SessionState& s, int entry, const std::string& typed) {
  DirectoryRecord record = get_record(s, entry_record(entry));
  EntryDialogue d{s, record, entry_row(s, entry)};
  do {
    d.name();
    d.number();
    d.line_parameters();
    d.yes_no("Echo on (y/n)? ", record.echo, col::kEcho);
    d.yes_no("Messages on (y/n)? ", record.messages, col::kMessages);
    d.strips();
    d.pacing();
  } while (!d.confirmed(typed));
  put_record(s, entry_record(entry), record);
}

}  // namespace qv
