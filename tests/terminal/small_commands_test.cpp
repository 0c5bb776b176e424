/*
 * Checks the terminal's toggles and small commands from the outside: a key goes in, and the tests
 * read the screen rows, the session state in s, and what the rig's line, printer, disk and sound
 * recorded. The rig keeps that state for the whole test, so the table-driven loops reset the
 * fields, screen or counters they look at before each case. Row numbers in the expectations follow
 * from where the screen was cleared to, since messages are written from the cursor on.
 */
#include "terminal/small_commands.h"

#include <gtest/gtest.h>

#include <string>

#include "core/channels.h"
#include "session/status_line.h"
#include "support/program_rig.h"

namespace qv {
namespace {

// A screen row as row() gives it: without trailing blanks.
std::string trimmed(std::string text) {
  // For a text of blanks only, or an empty one, the search gives npos; adding 1 wraps it to 0, so
  // the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The toggles and small commands, each started by its key in the running
// terminal.
class SmallCommands : public ::testing::Test, public test::ProgramRig {
 protected:
  void SetUp() override { start_terminal(); }
};

// ---- Toggles ------------------------------------------------------------------

TEST_F(SmallCommands, EchoAndMessagesToggleWithTheirMessages) {
  // The pointer to member lets one loop body check both settings, in the working line settings and
  // in the defaults alike.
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
    // Starting from off makes the first press the one that switches on, whatever the line settings
    // hold.
    s.line.*t.field = false;
    clear_screen_at(3, 1);
    sound.sounds.clear();
    press(t.scan);
    EXPECT_TRUE(s.line.*t.field);
    // Row 3 stays blank, the words stand on row 4 and the cursor ends on row 5. The second press
    // goes on from there, so its words are looked for in rows 5 to 7.
    EXPECT_EQ(rows(3, 5), std::string("\n") + t.on + "\n\n");
    press(t.scan);
    EXPECT_FALSE(s.line.*t.field);
    EXPECT_EQ(rows(5, 7), std::string("\n") + t.off + "\n\n");
    EXPECT_EQ(sound.beeps(), 2);
    EXPECT_FALSE(s.work.line_default.*t.field) << "the defaults are not changed";
  }
}

TEST_F(SmallCommands, EchoOnShowsWhatIsTypedAndOffDoesNot) {
  s.line.echo = false;
  clear_screen_at(1, 1);
  press(18);
  keys.type("hi");
  settle(go(Step::LoopTop));
  EXPECT_EQ(row(cursor_row(dev)), "hi");
  press(18);
  // The row is noted after the OFF message and before typing, so it is the one where an echo would
  // appear.
  int r = cursor_row(dev);
  keys.type("no");
  settle(go(Step::LoopTop));
  EXPECT_EQ(row(r), "");
  // Echo concerns the screen only: both words went out on the line.
  EXPECT_EQ(com1.sent(), "hino");
}

TEST_F(SmallCommands, PrintoutOnSendsTheInitTextUnchangedAndPrintsTheTerminal) {
  // The length 4 is needed because the text holds a NUL, which would otherwise end it after two
  // characters. The literal is split because E is a hex digit and would be read as part of the
  // \x1b escape.
  s.work.print_init = std::string(
      "\x1b"
      "E\x00\r",
      4);
  clear_screen_at(2, 1);
  press(132);
  EXPECT_TRUE(s.printout.on);
  EXPECT_EQ(row(3), "===PRINTOUT ON===");
  EXPECT_TRUE(printer.is_open(1));
  // The init text ends in a carriage return, and no line feed may be added to it.
  EXPECT_EQ(printer.output(1), s.work.print_init);
  com1.deliver("line\r\n");
  settle(go(Step::LoopTop));
  EXPECT_EQ(printer.output(1), s.work.print_init + "line\r\n");
}

TEST_F(SmallCommands, PrintoutOffClosesThePrinterAndKeepsTheBuffer) {
  press(114);
  ASSERT_TRUE(printer.is_open(1));
  // Text without a line end, as it waits in the buffer for the rest of its line.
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

TEST_F(SmallCommands, PrintoutUsesThePrintPortSetting) {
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
TEST_F(SmallCommands, APrinterThatFailsWhenSwitchedOnIsHandledByTheRecovery) {
  // Each number is tried at both places where switching on touches the printer, because a failure
  // at the init text comes when the printer is already open and has to be closed again.
  const PrinterFault faults[] = {
      {"out of paper at open", true, 27, "<<CHECK PRINTER>>"},
      {"out of paper at the init text", false, 27, "<<CHECK PRINTER>>"},
      {"time-out at open", true, 24, "<<TIMEOUT>><<PRINTOUT OFF>>"},
      {"time-out at the init text", false, 24, "<<TIMEOUT>><<PRINTOUT OFF>>"},
  };
  // The text must not be empty, or the write cases would have nothing to fail on.
  s.work.print_init = "init";
  for (const PrinterFault& f : faults) {
    SCOPED_TRACE(f.what);
    clear_screen_at(2, 1);
    if (f.at_open)
      printer.fail_next_open(f.number);
    else
      printer.fail_next_write(f.number);
    EXPECT_NE(press(132).step, Step::Exit);
    // The alerts stand alone on row 4, at the same place whether the open or the write failed.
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
TEST_F(SmallCommands, PrintoutDuringATransmissionKeepsTheTransmitFile) {
  // In records of 128 bytes, 300 bytes fill two and leave 300 - 256 = 44 for record 3, which is
  // why only 44 characters are compared there.
  disk.put("SEND.TXT", std::string(300, 'x'));
  s.transmit.file_name = "SEND.TXT";
  file_open(dev, kTransmitChannel, s.transmit.file_name, FileMode::Random, 128);
  s.transmit.active = true;
  // Called directly and not by its key, so no pass of the terminal loop runs on the half-prepared
  // transmission.
  printout_toggle(s);
  EXPECT_TRUE(s.printout.on);
  EXPECT_FALSE(printer.is_open(1));
  EXPECT_EQ(record_get(dev, kTransmitChannel, 3).substr(0, 44), std::string(44, 'x'));
  printout_toggle(s);
  EXPECT_FALSE(s.printout.on);
  EXPECT_EQ(printer.opens(1), 0);
  // Reading the record back shows that the channel still holds the transmit file, not merely that
  // something is open on it.
  ASSERT_TRUE(file_is_open(dev, kTransmitChannel));
  EXPECT_EQ(record_get(dev, kTransmitChannel, 1), std::string(128, 'x'));
}

// ---- Small commands -------------------------------------------------------------

const char* const kExitQuestion = R"(===EXIT TO DOS===

WARNING!  If you proceed you will terminate the program.
Do you want to do this (y/n)?
===Proceed ...




















)";

TEST_F(SmallCommands, ExitAnsweredWithAnythingButYGoesBackToTheTerminal) {
  struct Answer {
    const char* what;
    std::string key;
  };
  // Alt-Y is a two-character key starting with NUL, so it needs the explicit length; it must not
  // count as a typed y.
  const Answer answers[] = {
      {"n", "n"}, {"Enter", "\r"}, {"N", "N"}, {"blank", " "}, {"Alt-Y", std::string("\0\x15", 2)},
  };
  for (const Answer& a : answers) {
    SCOPED_TRACE(a.what);
    sound.sounds.clear();
    com1.clear_sent();
    // The answer is queued behind the command key before the loop runs, so it is already waiting
    // when the question is asked.
    keys.extended(45).key(a.key);
    Next next = settle(go(Step::LoopTop));
    EXPECT_EQ(next.step, Step::Idle);
    EXPECT_EQ(screen(), kExitQuestion) << "row 25 stays blank";
    EXPECT_EQ(sound.beeps(), 1);
    EXPECT_EQ(com1.sent(), "") << "the answer is not sent";
    EXPECT_TRUE(line_is_open(dev));
  }
}

TEST_F(SmallCommands, ExitAnsweredYEndsTheProgram) {
  for (const char* answer : {"y", "Y"}) {
    // Each answer gets a rig of its own, because the run before it has ended the program and
    // closed its line.
    test::ProgramRig run;
    run.start_terminal();
    std::string farewell;
    // The screen is copied at the first wait that finds text on it; later waits leave the copy
    // alone.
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

TEST_F(SmallCommands, LoggedDriveTakesTheFirstCharacterAsTyped) {
  // An empty reply keeps B:, a longer one counts by its first character, and neither the case nor
  // the kind of character is checked: "a" gives a: and "1" gives 1:.
  const ReplyCase cases[] = {{"", "B:"}, {"a", "a:"}, {"C", "C:"}, {"xy", "x:"}, {"1", "1:"}};
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(std::string("typed '") + c.typed + "'");
    s.work.logged_drive = "B:";
    clear_screen_at(1, 1);
    press(38, std::string(c.typed) + "\r");
    EXPECT_EQ(s.work.logged_drive, c.drive);
    // The current default shown is the one from before the reply. The reply row is trimmed because
    // an empty reply leaves the prompt's own trailing blank, which a screen row does not give
    // back.
    EXPECT_EQ(rows(1, 6), std::string("\n===SPECIFY LOGGED DRIVE===\n") +
                              "Current default for file specs: B:\n" +
                              trimmed("New default: " + std::string(c.typed)) +
                              "\n===Proceed ...\n\n");
  }
  EXPECT_EQ(s.settings.entry[setting::kLoggedDrive].value, "B:") << "the setting is not changed";
}

TEST_F(SmallCommands, LoggedDriveReplyHoldsTwoCharacters) {
  press(38, "xyz\r");
  EXPECT_EQ(s.work.logged_drive, "x:");
  EXPECT_EQ(sound.beeps(), 2);  // the command's own, and the refused "z"
}

struct WidthCase {
  const char* typed;
  int width;
};

TEST_F(SmallCommands, MarginWidthTakesTheNumberAtTheStartOfTheReply) {
  // An empty reply keeps 70, but one that starts with no number gives 0. Reading stops at the
  // first character that does not fit ("7x" gives 7), a leading blank is skipped, and fractions
  // are rounded, 2.6 to 3.
  const WidthCase cases[] = {{"", 70},   {"45", 45}, {"0", 0},   {"abc", 0},
                             {"-5", -5}, {"7x", 7},  {"2.6", 3}, {" 9", 9}};
  for (const WidthCase& c : cases) {
    SCOPED_TRACE(std::string("typed '") + c.typed + "'");
    s.work.margin_width = 70;
    clear_screen_at(1, 1);
    press(17, std::string(c.typed) + "\r");
    EXPECT_EQ(s.work.margin_width, c.width);
    EXPECT_EQ(rows(1, 4), std::string("===SPECIFY WIDTH ALARM===\n") +
                              "Current setting for right margin: 70\n" +
                              trimmed("New setting: " + std::string(c.typed)) +
                              "\n===Proceed ...\n");
  }
  EXPECT_EQ(s.settings.entry[setting::kMarginWidth].value, "70") << "the setting is not changed";
}

TEST_F(SmallCommands, MarginWidthShowsANegativeSettingWithItsSign) {
  s.work.margin_width = -3;
  clear_screen_at(1, 1);
  press(17, "\r");
  // The minus sign takes the place of the blank that stands before a positive number, as in
  // "margin: 70".
  EXPECT_EQ(row(2), "Current setting for right margin:-3");
  EXPECT_EQ(s.work.margin_width, -3);
}

TEST_F(SmallCommands, AZeroMarginStopsTheAlarm) {
  // A reply without a number sets the margin to 0.
  press(17, "abc\r");
  sound.sounds.clear();
  s.line.echo = false;
  // Ninety keys run well past a margin of 70, so the silence comes from the zero.
  keys.type(std::string(90, 'q'));
  settle(go(Step::LoopTop));
  EXPECT_EQ(sound.beeps(), 0);
}

TEST_F(SmallCommands, ClearScreenLeavesTheCursorOnRowTwoAndRedrawsRow25) {
  screen_locate(dev, 10, 10);
  screen_put(dev, "text");
  press(46);
  EXPECT_EQ(cursor_row(dev), 2);
  EXPECT_EQ(cursor_col(dev), 1);
  for (int r = 1; r <= 24; ++r) EXPECT_EQ(row(r), "") << "row " << r;
  // The help line starts at column 2, hence the blank before it.
  EXPECT_EQ(row(25), std::string(" ") + std::string(kHelpLine));
  EXPECT_EQ(sound.beeps(), 0);
}

TEST_F(SmallCommands, ShiftTabWritesTheBuildCode) {
  // Starting at column 4 shows that the code is written at the cursor, after three blanks, and
  // that a line end follows it.
  clear_screen_at(6, 4);
  press(15);
  EXPECT_EQ(row(6), "   830326");
  EXPECT_EQ(cursor_row(dev), 7);
  EXPECT_EQ(cursor_col(dev), 1);
}

}  // namespace
}  // namespace qv
