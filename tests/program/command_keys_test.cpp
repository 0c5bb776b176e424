/*
 * Drives scan codes through command_name and dispatch_command and checks the command a key names,
 * the code kept in s.command.code and the step that follows. A key with a text returns
 * Step::MarginStep carrying that text, and settle takes it on to the serial line; an unassigned
 * key returns Step::LoopTop. The terminal mode lives in two flags, s.ibm3101.on and s.ansi.on, so
 * it has to be set before a key is dispatched.
 */
#include "program/command_keys.h"

#include <gtest/gtest.h>

#include <string>

#include "support/program_rig.h"

namespace qv {
namespace {

class CommandKeys : public ::testing::Test, public test::ProgramRig {
 protected:
  void SetUp() override { start_terminal(); }
};

// ---- The table ----------------------------------------------------------------

enum Mode { kPc, kIbm3101, kAnsi };

struct DispatchCase {
  int scan;
  Mode mode;
  const char* sends;    // the key text handed to the margin step, or nullptr
  const char* command;  // the command entered ("" for a key that does nothing)
  int code;             // the command code kept afterwards
};

// Every function-key and Alt-key string is set to a text that names it, so
// that an off-by-one in the numbering shows.
TEST_F(CommandKeys, EveryRowOfTheTableInBothModes) {
  // Function-key strings count from index 1 and Alt strings from index 0: "K1" sits in keys[1],
  // "A10" in alt_strings[9]. The rows below test both ends of each run of scan codes, so 59 must
  // give K1 and 68 K10, while K11 comes from 104.
  for (int n = 1; n <= 40; ++n)
    s.function_keys.keys[static_cast<size_t>(n)] = "K" + std::to_string(n);
  for (int n = 0; n < 10; ++n)
    s.term.alt_strings[static_cast<size_t>(n)] = "A" + std::to_string(n + 1);
  // The kept code equals the scan code except in two rows: 81 is kept as 19 and 73 as 20.
  const DispatchCase cases[] = {
      {72, kIbm3101, "\x1e", "send", 72},
      {72, kPc, nullptr, "", 72},
      {71, kIbm3101, "\x0b", "send", 71},
      {71, kPc, nullptr, "command_summary", 71},
      {80, kIbm3101, "\x1f", "send", 80},
      {80, kPc, nullptr, "", 80},
      {75, kIbm3101, "\x1d", "send", 75},
      {75, kPc, "\x1d", "send", 75},
      {77, kIbm3101, "\x1c", "send", 77},
      {77, kPc, "\x1c", "send", 77},
      {19, kPc, nullptr, "receive_command", 19},
      {81, kPc, nullptr, "receive_command", 19},
      {47, kIbm3101, nullptr, "view_command", 47},
      {20, kPc, nullptr, "transmit_command", 20},
      {73, kPc, nullptr, "transmit_command", 20},
      {25, kPc, nullptr, "comm_parameters_menu", 25},
      {32, kPc, nullptr, "dialing_directory", 32},
      {36, kPc, nullptr, "key_directory", 36},
      {37, kPc, nullptr, "key_directory", 37},
      {59, kPc, "K1", "send", 59},
      {68, kIbm3101, "K10", "send", 68},
      {104, kPc, "K11", "send", 104},
      {113, kPc, "K20", "send", 113},
      {84, kPc, "K21", "send", 84},
      {93, kPc, "K30", "send", 93},
      {94, kPc, "K31", "send", 94},
      {103, kPc, "K40", "send", 103},
      {120, kPc, "A1", "send", 120},
      {128, kPc, "A9", "send", 128},
      {129, kPc, "A10", "send", 129},
      {131, kPc, nullptr, "alt_key_entry", 131},
      {18, kPc, nullptr, "echo_toggle", 18},
      {50, kPc, nullptr, "messages_toggle", 50},
      {114, kPc, nullptr, "printout_toggle", 114},
      {132, kPc, nullptr, "printout_toggle", 132},
      {44, kPc, nullptr, "call_timer", 44},
      {16, kPc, nullptr, "redial", 16},
      {31, kPc, nullptr, "screen_dump", 31},
      {33, kPc, nullptr, "defaults_editor", 33},
      {45, kPc, nullptr, "exit_confirmation", 45},
      {38, kPc, nullptr, "logged_drive", 38},
      {21, kPc, nullptr, "delete_command", 21},
      {46, kPc, nullptr, "clear_screen", 46},
      {17, kPc, nullptr, "margin_width_alarm", 17},
      {117, kPc, nullptr, "send_break", 117},
      {15, kPc, nullptr, "build_code", 15},
      {119, kPc, nullptr, "split_toggle", 119},
      {23, kIbm3101, nullptr, "ibm3101_toggle", 23},
      {30, kPc, nullptr, "ansi_toggle", 30},
      // In ANSI mode the arrows and Shift-Tab send the keys of terminfo
      // `ansi`; every other key keeps its command.
      {72, kAnsi, "\x1b[A", "send", 72},
      {80, kAnsi, "\x1b[B", "send", 80},
      {77, kAnsi, "\x1b[C", "send", 77},
      {75, kAnsi, "\x1b[D", "send", 75},
      {15, kAnsi, "\x1b[Z", "send", 15},
      {71, kAnsi, nullptr, "command_summary", 71},
      {59, kAnsi, "K1", "send", 59},
      {19, kAnsi, nullptr, "receive_command", 19},
      {23, kAnsi, nullptr, "ibm3101_toggle", 23},
      {30, kAnsi, nullptr, "ansi_toggle", 30},
      {48, kPc, nullptr, "review", 48},
      {48, kIbm3101, nullptr, "review", 48},
      {48, kAnsi, nullptr, "review", 48},
      {35, kPc, nullptr, "hang_up", 35},
      {35, kAnsi, nullptr, "hang_up", 35},
      // Unassigned: Alt-G, Alt-N, End, the NUL key, F11, Ctrl-Left, and codes no key has.
      {34, kPc, nullptr, "", 34},
      {49, kIbm3101, nullptr, "", 49},
      {79, kIbm3101, nullptr, "", 79},
      {3, kPc, nullptr, "", 3},
      {133, kPc, nullptr, "", 133},
      {115, kPc, nullptr, "", 115},
      {0, kPc, nullptr, "", 0},
      {255, kPc, nullptr, "", 255},
  };
  for (const DispatchCase& c : cases) {
    SCOPED_TRACE("scan " + std::to_string(c.scan) +
                 (c.mode == kIbm3101 ? " in 3101 mode"
                  : c.mode == kAnsi  ? " in ANSI mode"
                                     : ""));
    // Both flags are written for every row, so a mode set by the row before cannot leak into this
    // one; kPc is simply both flags off.
    s.ibm3101.on = c.mode == kIbm3101;
    s.ansi.on = c.mode == kAnsi;
    EXPECT_EQ(command_name(s, c.scan), c.command);
    // The commands themselves have tests of their own (some wait for a
    // reply); here the key texts go out and the other keys do nothing.
    if (!c.sends && *c.command) continue;
    com1.clear_sent();
    // No row expects -1, so a dispatch that stored nothing fails even in the row for scan code 0.
    s.command.code = -1;
    Next next = dispatch_command(s, c.scan);
    EXPECT_EQ(s.command.code, c.code);
    EXPECT_EQ(next.step, c.sends ? Step::MarginStep : Step::LoopTop);
    if (!c.sends) continue;
    EXPECT_EQ(next.text, c.sends);
    // The line is compared only after settle has run the margin step; clear_sent above keeps the
    // texts of earlier rows out of the comparison.
    settle(next);
    EXPECT_EQ(com1.sent(), c.sends);
  }
}

TEST_F(CommandKeys, PgDnAndPgUpAreKeptAsTheReceiveAndTransmitCodes) {
  // Each pair is the scan code pressed and the code that must be kept.
  const int cases[][2] = {{81, 19}, {19, 19}, {73, 20}, {20, 20}, {47, 47}, {21, 21}, {31, 31}};
  for (const auto& c : cases) {
    // Neighbouring pairs expect the same code (81 and 19 both give 19), so the old value is wiped
    // first or it could pass for a new one.
    s.command.code = 0;
    if (c[1] != 31) keys.enter();  // the file prompt's cancel
    settle(dispatch_command(s, c[0]));
    EXPECT_EQ(s.command.code, c[1]) << "scan " << c[0];
  }
}

TEST_F(CommandKeys, TheKeyTextGoesThroughTheMarginStepWithEcho) {
  s.line.echo = true;
  // Scan 59 sends keys[1]. Its three characters take the typed column from 3 to 6, past the margin
  // width of 5, and the whole text gives a single beep.
  s.work.margin_width = 5;
  s.term.typed_column = 3;
  s.function_keys.keys[1] = "abc";
  clear_screen_at(5, 1);
  press(59);
  EXPECT_EQ(row(5), "abc");
  EXPECT_EQ(com1.sent(), "abc");
  EXPECT_EQ(s.term.typed_column, 6);
  EXPECT_EQ(sound.beeps(), 1);  // counted for the margin alarm
}

TEST_F(CommandKeys, AnEmptyStringSendsAndShowsNothing) {
  // Echo is on so that any character put out by mistake would also change the screen.
  s.line.echo = true;
  clear_screen_at(5, 1);
  std::string before = screen();
  press(59);
  press(129);
  EXPECT_EQ(com1.sent(), "");
  EXPECT_EQ(screen(), before);
}

TEST_F(CommandKeys, UnassignedKeysDoNothing) {
  clear_screen_at(7, 3);
  std::string before = screen();
  for (int scan : {34, 49, 79, 3, 133, 0, 200}) press(scan);
  EXPECT_EQ(screen(), before);
  EXPECT_EQ(com1.sent(), "");
  EXPECT_EQ(sound.beeps(), 0);
  EXPECT_EQ(cursor_row(dev), 7);
  EXPECT_EQ(cursor_col(dev), 3);
}

TEST_F(CommandKeys, TheCursorPositionIsSavedForTheCommand) {
  clear_screen_at(9, 12);
  // An unassigned key runs no command, so the saved row and column must come from the dispatch
  // itself.
  dispatch_command(s, 34);
  EXPECT_EQ(s.prompt.saved_row, 9);
  EXPECT_EQ(s.prompt.saved_col, 12);
}

}  // namespace
}  // namespace qv
