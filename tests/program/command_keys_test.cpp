#include "program/command_keys.h"

#include <gtest/gtest.h>

#include <string>

#include "core/channels.h"
#include "session/status_line.h"
#include "support/program_rig.h"
#include "transfer/transmit.h"

namespace qv {
namespace {

// A screen row as row() gives it: without trailing blanks.
std::string trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

class CommandKeys : public ::testing::Test, public test::ProgramRig {
 protected:
  void SetUp() override { start_terminal(); }

  // The key typed in the running terminal, and the loop until it idles.
  Next press(int scan) {
    keys.extended(scan);
    return settle(go(Step::LoopTop));
  }
  Next press_and_type(int scan, std::string_view typed) {
    keys.extended(scan).type(typed);
    return settle(go(Step::LoopTop));
  }
  void clear_screen_at(int row, int col) {
    screen_clear(dev);
    screen_locate(dev, row, col);
  }
  std::string rows(int first, int last) const {
    std::string text;
    for (int r = first; r <= last; ++r) text += row(r) + "\n";
    return text;
  }
};

// ---- The table ----------------------------------------------------------------

struct DispatchCase {
  int scan;
  bool ibm3101;
  const char* sends;    // the key text handed to the margin step, or nullptr
  const char* command;  // the command entered ("" for a key that does nothing)
  int code;             // the command code kept afterwards
};

// Every function-key and Alt-key string is set to a text that names it, so
// that an off-by-one in the numbering shows.
TEST_F(CommandKeys, EveryRowOfTheTableInBothModes) {
  for (int n = 1; n <= 40; ++n)
    s.function_keys.keys[static_cast<size_t>(n)] = "K" + std::to_string(n);
  for (int n = 0; n < 10; ++n)
    s.term.alt_strings[static_cast<size_t>(n)] = "A" + std::to_string(n + 1);
  const DispatchCase cases[] = {
      {72, true, "\x1e", "send", 72},
      {72, false, nullptr, "", 72},
      {71, true, "\x0b", "send", 71},
      {71, false, nullptr, "command_summary", 71},
      {80, true, "\x1f", "send", 80},
      {80, false, nullptr, "", 80},
      {75, true, "\x1d", "send", 75},
      {75, false, "\x1d", "send", 75},
      {77, true, "\x1c", "send", 77},
      {77, false, "\x1c", "send", 77},
      {19, false, nullptr, "receive_command", 19},
      {81, false, nullptr, "receive_command", 19},
      {47, true, nullptr, "view_command", 47},
      {20, false, nullptr, "transmit_command", 20},
      {73, false, nullptr, "transmit_command", 20},
      {25, false, nullptr, "comm_parameters_menu", 25},
      {32, false, nullptr, "dialing_directory", 32},
      {36, false, nullptr, "key_directory", 36},
      {37, false, nullptr, "key_directory", 37},
      {59, false, "K1", "send", 59},
      {68, true, "K10", "send", 68},
      {104, false, "K11", "send", 104},
      {113, false, "K20", "send", 113},
      {84, false, "K21", "send", 84},
      {93, false, "K30", "send", 93},
      {94, false, "K31", "send", 94},
      {103, false, "K40", "send", 103},
      {120, false, "A1", "send", 120},
      {128, false, "A9", "send", 128},
      {129, false, "A10", "send", 129},
      {131, false, nullptr, "alt_key_entry", 131},
      {18, false, nullptr, "echo_toggle", 18},
      {50, false, nullptr, "messages_toggle", 50},
      {114, false, nullptr, "printout_toggle", 114},
      {132, false, nullptr, "printout_toggle", 132},
      {44, false, nullptr, "call_timer", 44},
      {16, false, nullptr, "redial", 16},
      {31, false, nullptr, "screen_dump", 31},
      {33, false, nullptr, "defaults_editor", 33},
      {45, false, nullptr, "exit_confirmation", 45},
      {38, false, nullptr, "logged_drive", 38},
      {21, false, nullptr, "delete_command", 21},
      {46, false, nullptr, "clear_screen", 46},
      {17, false, nullptr, "margin_width_alarm", 17},
      {117, false, nullptr, "send_break", 117},
      {15, false, nullptr, "build_code", 15},
      {119, false, nullptr, "split_toggle", 119},
      {23, true, nullptr, "ibm3101_toggle", 23},
      // Unassigned: Alt-B, End, the NUL key, F11, Ctrl-Left, and codes no key has.
      {48, false, nullptr, "", 48},
      {79, true, nullptr, "", 79},
      {3, false, nullptr, "", 3},
      {133, false, nullptr, "", 133},
      {115, false, nullptr, "", 115},
      {0, false, nullptr, "", 0},
      {255, false, nullptr, "", 255},
  };
  for (const DispatchCase& c : cases) {
    SCOPED_TRACE("scan " + std::to_string(c.scan) + (c.ibm3101 ? " in 3101 mode" : ""));
    s.ibm3101.on = c.ibm3101;
    EXPECT_EQ(command_name(s, c.scan), c.command);
    // The commands themselves have tests of their own (some wait for a
    // reply); here the key texts go out and the other keys do nothing.
    if (!c.sends && *c.command) continue;
    com1.clear_sent();
    s.command.code = -1;
    Next next = dispatch_command(s, c.scan);
    EXPECT_EQ(s.command.code, c.code);
    EXPECT_EQ(next.step, c.sends ? Step::MarginStep : Step::LoopTop);
    if (!c.sends) continue;
    EXPECT_EQ(next.text, c.sends);
    settle(next);
    EXPECT_EQ(com1.sent(), c.sends);
  }
}

TEST_F(CommandKeys, PgDnAndPgUpAreKeptAsTheReceiveAndTransmitCodes) {
  const int cases[][2] = {{81, 19}, {19, 19}, {73, 20}, {20, 20}, {47, 47}, {21, 21}, {31, 31}};
  for (const auto& c : cases) {
    s.command.code = 0;
    if (c[1] != 31) keys.enter();  // the file prompt's cancel
    settle(dispatch_command(s, c[0]));
    EXPECT_EQ(s.command.code, c[1]) << "scan " << c[0];
  }
}

TEST_F(CommandKeys, TheKeyTextGoesThroughTheMarginStepWithEcho) {
  s.line.echo = true;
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
  for (int scan : {48, 79, 3, 133, 0, 200}) press(scan);
  EXPECT_EQ(screen(), before);
  EXPECT_EQ(com1.sent(), "");
  EXPECT_EQ(sound.beeps(), 0);
  EXPECT_EQ(cursor_row(dev), 7);
  EXPECT_EQ(cursor_col(dev), 3);
}

TEST_F(CommandKeys, TheCursorPositionIsSavedForTheCommand) {
  clear_screen_at(9, 12);
  dispatch_command(s, 48);
  EXPECT_EQ(s.prompt.saved_row, 9);
  EXPECT_EQ(s.prompt.saved_col, 12);
}

// ---- Toggles ------------------------------------------------------------------

TEST_F(CommandKeys, EchoAndMessagesToggleWithTheirMessages) {
  struct Toggle {
    int scan;
    const char* on;
    const char* off;
    bool LineSettings::*field;
  };
  const Toggle toggles[] = {
      {18, "===ECHO ON===", "===ECHO OFF===", &LineSettings::echo},
      {50, "===MESSAGES ON===", "===MESSAGES OFF===", &LineSettings::messages}};
  for (const Toggle& t : toggles) {
    SCOPED_TRACE(t.on);
    s.line.*t.field = false;
    clear_screen_at(3, 1);
    sound.sounds.clear();
    press(t.scan);
    EXPECT_TRUE(s.line.*t.field);
    EXPECT_EQ(rows(3, 5), std::string("\n") + t.on + "\n\n");
    press(t.scan);
    EXPECT_FALSE(s.line.*t.field);
    EXPECT_EQ(rows(5, 7), std::string("\n") + t.off + "\n\n");
    EXPECT_EQ(sound.beeps(), 2);
    EXPECT_FALSE(s.work.line_default.*t.field) << "the defaults are not changed";
  }
}

TEST_F(CommandKeys, EchoOnShowsWhatIsTypedAndOffDoesNot) {
  s.line.echo = false;
  clear_screen_at(1, 1);
  press(18);
  keys.type("hi");
  settle(go(Step::LoopTop));
  EXPECT_EQ(row(cursor_row(dev)), "hi");
  press(18);
  int r = cursor_row(dev);
  keys.type("no");
  settle(go(Step::LoopTop));
  EXPECT_EQ(row(r), "");
  EXPECT_EQ(com1.sent(), "hino");
}

TEST_F(CommandKeys, PrintoutOnSendsTheInitTextUnchangedAndPrintsTheTerminal) {
  s.work.print_init = std::string(
      "\x1b"
      "E\x00\r",
      4);
  clear_screen_at(2, 1);
  press(132);
  EXPECT_TRUE(s.printout.on);
  EXPECT_EQ(row(3), "===PRINTOUT ON===");
  EXPECT_TRUE(printer.is_open(1));
  EXPECT_EQ(printer.output(1), s.work.print_init);
  com1.deliver("line\r\n");
  settle(go(Step::LoopTop));
  EXPECT_EQ(printer.output(1), s.work.print_init + "line\r\n");
}

TEST_F(CommandKeys, PrintoutOffClosesThePrinterAndKeepsTheBuffer) {
  press(114);
  ASSERT_TRUE(printer.is_open(1));
  s.printout.buffer = "partial";
  clear_screen_at(2, 1);
  press(114);
  EXPECT_FALSE(s.printout.on);
  EXPECT_FALSE(printer.is_open(1));
  EXPECT_FALSE(file_is_open(dev, kPrintChannel));
  EXPECT_EQ(row(3), "===PRINTOUT OFF===");
  EXPECT_EQ(s.printout.buffer, "partial");
  EXPECT_EQ(sound.beeps(), 2);
}

TEST_F(CommandKeys, PrintoutUsesThePrintPortSetting) {
  s.work.print_port = "LPT2:";
  press(132);
  EXPECT_TRUE(printer.is_open(2));
  EXPECT_FALSE(printer.is_open(1));
}

struct PrinterFault {
  const char* what;
  bool at_open;  // else at the init text
  int number;
  const char* alerts;
};

// The recovery turns printout off; the printer is not left open either way.
TEST_F(CommandKeys, APrinterThatFailsWhenSwitchedOnIsHandledByTheRecovery) {
  const PrinterFault faults[] = {
      {"out of paper at open", true, 27, "<<CHECK PRINTER>>"},
      {"out of paper at the init text", false, 27, "<<CHECK PRINTER>>"},
      {"time-out at open", true, 24, "<<TIMEOUT>><<PRINTOUT OFF>>"},
      {"time-out at the init text", false, 24, "<<TIMEOUT>><<PRINTOUT OFF>>"},
  };
  s.work.print_init = "init";
  for (const PrinterFault& f : faults) {
    SCOPED_TRACE(f.what);
    clear_screen_at(2, 1);
    if (f.at_open)
      printer.fail_next_open(f.number);
    else
      printer.fail_next_write(f.number);
    EXPECT_NE(press(132).step, Step::Exit);
    EXPECT_EQ(row(4), f.alerts);
    EXPECT_FALSE(s.printout.on);
    EXPECT_FALSE(printer.is_open(1));
    EXPECT_FALSE(file_is_open(dev, kPrintChannel));
    keys.type("x");  // the terminal goes on
    com1.clear_sent();
    settle(go(Step::LoopTop));
    EXPECT_EQ(com1.sent(), "x");
  }
}

// The file being sent holds channel 3: printout on leaves it there, printout
// off hands it back, and the printer is not opened meanwhile.
TEST_F(CommandKeys, PrintoutDuringATransmissionKeepsTheTransmitFile) {
  disk.put("SEND.TXT", std::string(300, 'x'));
  s.transmit.file_name = "SEND.TXT";
  file_open(dev, kTransmitChannel, s.transmit.file_name, FileMode::Random, 128);
  s.transmit.active = true;
  dispatch_command(s, 132);
  EXPECT_TRUE(s.printout.on);
  EXPECT_FALSE(printer.is_open(1));
  EXPECT_EQ(record_get(dev, kTransmitChannel, 3).substr(0, 44), std::string(44, 'x'));
  dispatch_command(s, 114);
  EXPECT_FALSE(s.printout.on);
  EXPECT_EQ(printer.opens(1), 0);
  ASSERT_TRUE(file_is_open(dev, kTransmitChannel));
  EXPECT_EQ(record_get(dev, kTransmitChannel, 1), std::string(128, 'x'));
}

// ---- Small commands -------------------------------------------------------------

TEST_F(CommandKeys, RedialBeforeAnyCallHasNothingToRedial) {
  clear_screen_at(4, 1);
  press(16);
  EXPECT_EQ(rows(4, 6), "(nothing to redial)\n===Proceed ...\n\n");
  EXPECT_EQ(sound.beeps(), 1);
  EXPECT_EQ(com1.sent(), "");

  s.dialing.last_number = "5551234";
  s.dialing.modem_command = "ATDT";
  clear_screen_at(4, 1);
  keys.extended(16).at_tick(clock.ticks() + 100).type(" ").now();
  settle(go(Step::LoopTop));
  EXPECT_EQ(row(1), "===REDIAL TERMINATED...back in terminal mode")
      << "a number to redial goes to the redial";
  EXPECT_EQ(com1.sent(), "ATDT5551234\r\r\r");
}

const char* const kExitQuestion = R"(===EXIT TO DOS===

WARNING!  If you proceed you will terminate the program.
Do you want to do this (y/n)?
===Proceed ...




















)";

TEST_F(CommandKeys, ExitAnsweredWithAnythingButYGoesBackToTheTerminal) {
  struct Answer {
    const char* what;
    std::string key;
  };
  const Answer answers[] = {
      {"n", "n"}, {"Enter", "\r"}, {"N", "N"}, {"blank", " "}, {"Alt-Y", std::string("\0\x15", 2)},
  };
  for (const Answer& a : answers) {
    SCOPED_TRACE(a.what);
    sound.sounds.clear();
    com1.clear_sent();
    keys.extended(45).key(a.key);
    Next next = settle(go(Step::LoopTop));
    EXPECT_EQ(next.step, Step::Idle);
    EXPECT_EQ(screen(), kExitQuestion) << "row 25 stays blank";
    EXPECT_EQ(sound.beeps(), 1);
    EXPECT_EQ(com1.sent(), "") << "the answer is not sent";
    EXPECT_TRUE(line_is_open(dev));
  }
}

TEST_F(CommandKeys, ExitAnsweredYEndsTheProgram) {
  for (const char* answer : {"y", "Y"}) {
    test::ProgramRig run;
    run.start_terminal();
    std::string farewell;
    run.clock.on_wait = [&] {
      if (farewell.empty()) farewell = run.screen();
    };
    run.keys.extended(45).type(answer);
    Next next = run.settle(go(Step::LoopTop));
    EXPECT_EQ(next.step, Step::Exit);
    EXPECT_EQ(next.status, 0);
    EXPECT_NE(farewell.find("Do you want to do this (y/n)?\n\n(returning to DOS)\n"),
              std::string::npos)
        << farewell;
    EXPECT_FALSE(line_is_open(run.dev));
  }
}

struct ReplyCase {
  const char* typed;
  const char* drive;
};

TEST_F(CommandKeys, LoggedDriveTakesTheFirstCharacterAsTyped) {
  const ReplyCase cases[] = {{"", "B:"}, {"a", "a:"}, {"C", "C:"}, {"xy", "x:"}, {"1", "1:"}};
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(std::string("typed '") + c.typed + "'");
    s.work.logged_drive = "B:";
    clear_screen_at(1, 1);
    press_and_type(38, std::string(c.typed) + "\r");
    EXPECT_EQ(s.work.logged_drive, c.drive);
    EXPECT_EQ(rows(1, 6), std::string("\n===SPECIFY LOGGED DRIVE===\n") +
                              "Current default for file specs: B:\n" +
                              trimmed("New default: " + std::string(c.typed)) +
                              "\n===Proceed ...\n\n");
  }
  EXPECT_EQ(s.settings.entry[setting::kLoggedDrive].value, "B:") << "the setting is not changed";
}

TEST_F(CommandKeys, LoggedDriveReplyHoldsTwoCharacters) {
  press_and_type(38, "xyz\r");
  EXPECT_EQ(s.work.logged_drive, "x:");
  EXPECT_EQ(sound.beeps(), 2);  // the command's own, and the refused "z"
}

struct WidthCase {
  const char* typed;
  int width;
};

TEST_F(CommandKeys, MarginWidthTakesTheNumberAtTheStartOfTheReply) {
  const WidthCase cases[] = {{"", 70},   {"45", 45}, {"0", 0},   {"abc", 0},
                             {"-5", -5}, {"7x", 7},  {"2.6", 3}, {" 9", 9}};
  for (const WidthCase& c : cases) {
    SCOPED_TRACE(std::string("typed '") + c.typed + "'");
    s.work.margin_width = 70;
    clear_screen_at(1, 1);
    press_and_type(17, std::string(c.typed) + "\r");
    EXPECT_EQ(s.work.margin_width, c.width);
    EXPECT_EQ(rows(1, 4), std::string("===SPECIFY WIDTH ALARM===\n") +
                              "Current setting for right margin: 70\n" +
                              trimmed("New setting: " + std::string(c.typed)) +
                              "\n===Proceed ...\n");
  }
  EXPECT_EQ(s.settings.entry[setting::kMarginWidth].value, "70") << "the setting is not changed";
}

TEST_F(CommandKeys, MarginWidthShowsANegativeSettingWithItsSign) {
  s.work.margin_width = -3;
  clear_screen_at(1, 1);
  press_and_type(17, "\r");
  EXPECT_EQ(row(2), "Current setting for right margin:-3");
  EXPECT_EQ(s.work.margin_width, -3);
}

TEST_F(CommandKeys, AZeroMarginStopsTheAlarm) {
  press_and_type(17, "abc\r");
  sound.sounds.clear();
  s.line.echo = false;
  keys.type(std::string(90, 'q'));
  settle(go(Step::LoopTop));
  EXPECT_EQ(sound.beeps(), 0);
}

TEST_F(CommandKeys, ClearScreenLeavesTheCursorOnRowTwoAndRedrawsRow25) {
  screen_locate(dev, 10, 10);
  screen_put(dev, "text");
  press(46);
  EXPECT_EQ(cursor_row(dev), 2);
  EXPECT_EQ(cursor_col(dev), 1);
  for (int r = 1; r <= 24; ++r) EXPECT_EQ(row(r), "") << "row " << r;
  EXPECT_EQ(row(25), std::string(" ") + std::string(kHelpLine));
  EXPECT_EQ(sound.beeps(), 0);
}

TEST_F(CommandKeys, ShiftTabWritesTheBuildCode) {
  clear_screen_at(6, 4);
  press(15);
  EXPECT_EQ(row(6), "   830326");
  EXPECT_EQ(cursor_row(dev), 7);
  EXPECT_EQ(cursor_col(dev), 1);
}

}  // namespace
}  // namespace qv
