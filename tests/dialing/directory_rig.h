#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dialing/directory_file.h"
#include "support/program_rig.h"

namespace qv::test {

// A running terminal in which the directory is opened with Alt-D and the
// user answers: each group of keys is typed only once the program waits for
// it, and the screen is kept as it was when the program began to wait.
struct DirectoryRig : ProgramRig {
  // Alt-D, then the groups; "\r" is Enter. shots[i] is the screen the user
  // saw before typing group i.
  Next session(std::vector<std::string> groups) {
    shots.clear();
    models.clear();
    cursors.clear();
    files.clear();
    int seen = keys.taken();
    clock.on_wait = [this, seen]() mutable {
      if (keys.taken() == seen) return;
      seen = keys.taken();
      shots.push_back(screen());
      models.push_back(dev.screen);
      cursors.push_back({cursor_row(dev), cursor_col(dev)});
      if (disk.exists("quorvin.dir")) files.push_back(file());
    };
    double tick = clock.ticks();
    keys.extended(32);
    for (const std::string& group : groups) {
      tick += 100;
      keys.at_tick(tick).type(group);
    }
    keys.now();
    Next next = settle(go(Step::LoopTop));
    clock.on_wait = nullptr;
    return next;
  }

  std::string shot_rows(size_t shot, int first, int last) const {
    std::string text;
    size_t at = 0;
    for (int r = 1; r <= last; ++r) {
      size_t end = shots.at(shot).find('\n', at);
      if (r >= first) text += shots[shot].substr(at, end - at) + "\n";
      at = end + 1;
    }
    return text;
  }

  // The directory file as the disk holds it.
  std::string file() const { return disk.get("quorvin.dir"); }
  std::string record(int n) const { return file().substr(static_cast<size_t>(128 * (n - 1)), 128); }
  DirectoryRecord entry(int n) const { return decode_record(record(entry_record(n))); }
  // Writes an entry straight into the file (which must exist).
  void put_entry(int n, const DirectoryRecord& r) {
    std::string bytes = file();
    bytes.replace(static_cast<size_t>(128 * (entry_record(n) - 1)), 128, encode_record(r));
    disk.put("quorvin.dir", bytes);
  }
  void put_header(int record_number, std::string_view text) {
    std::string bytes = file();
    bytes.replace(static_cast<size_t>(128 * (record_number - 1)), 128,
                  encode_record(header_record(text)));
    disk.put("quorvin.dir", bytes);
  }
  // A file of 64 records made the way the program makes it.
  void fresh_file() { session({"X\r"}); }

  // A cell of a shot.
  const Cell& shot_cell(size_t shot, int r, int c) const {
    const ScreenModel& m = models.at(shot);
    return screen_row(m, m.show_page, r)[static_cast<size_t>(c - 1)];
  }

  std::vector<std::string> shots;
  std::vector<ScreenModel> models;
  std::vector<std::pair<int, int>> cursors;  // row and column at each shot
  std::vector<std::string> files;            // the directory file at each shot
};

}  // namespace qv::test
