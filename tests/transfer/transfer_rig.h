#pragma once

// A running terminal on the test doubles for the file commands: an empty
// screen with the help line, a known free space, and helpers to press a
// command key with its typed replies and to read rows and files.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <string_view>

#include "core/session_state.h"
#include "session/status_line.h"
#include "support/program_rig.h"

namespace qv::test {

class TransferTest : public ::testing::Test, public ProgramRig {
 protected:
  void SetUp() override {
    start_terminal();
    disk.set_free_bytes(362496);
    fresh_screen();
    tone(dev, kSilent, 0);  // the start-up's last pause has ended
    sound.sounds.clear();
  }

  // Row 25 keeps the help line; rows 1-24 are blank and the cursor at the top.
  void fresh_screen() {
    screen_clear(dev);
    restore_status(s);
    screen_locate(dev, 1, 1);
  }

  // A file of a drive with a directory of its own.
  static void put_in(const std::string& directory, const std::string& name,
                     std::string_view bytes) {
    std::ofstream(directory + "/" + name, std::ios::binary) << bytes;
  }
};

}  // namespace qv::test
