/*
 * Checks what the program does after a device fails: a DeviceError carries a number and a place,
 * matching_rule picks a rule from these and the session's state, and recover acts on it and
 * returns the step to go on from. A table covers the choice of rule and step. The RecoverTest
 * cases then make the simulated devices fail inside a running terminal and look at the screen, the
 * beeps and the open channels afterwards.
 */
#include "session/recover.h"

#include <gtest/gtest.h>

#include <string>

#include "core/channels.h"
#include "core/places.h"
#include "devices/devices.h"
#include "session/channels.h"
#include "session/status_line.h"
#include "support/program_rig.h"

namespace qv {
namespace {

// The flags are the parts of the session's state that a rule may look at besides number and place.
// They are given by position, so a row that needs only the last one has to spell out the false
// values before it.
struct RuleCase {
  int number;
  int place;
  int rule;
  Step step;
  bool xmodem_receive = false;
  bool printout_on = false;
  bool capture_active = false;
  bool after_reinit = false;
};

// The number alone does not decide. A full disk, 61, gives rule 11 at the printer, 15 in an XMODEM
// receipt and 16 at a capture write. Place matters within one rule too: rule 20 leads to
// StartupStep3 for the defaults file but StartupStep8 for the key file. At kDefaultsWrite, 71 goes
// back to start-up while 61 goes on with the defaults in memory. The rows with rule 24 all end in
// Step::Exit.
const RuleCase kRuleCases[] = {
    {71, place::kDriveProbe, 1, Step::AfterFreeSpace},
    {53, place::kDriveProbe, 2, Step::FreeSpace},
    {53, place::kDefaultsOpen, 3, Step::DefaultsRebuild},
    {71, place::kDefaultsOpen, 3, Step::DefaultsRebuild},
    {62, place::kDefaultsRead, 4, Step::StartupStep4},
    {5, place::kPrintWidth, 5, Step::AfterPrintWidth},
    {64, place::kStartupLineOpen, 6, Step::StartupStep4},
    {68, place::kStartupLineOpen, 6, Step::NoSerialPort, false, false, false, true},
    {27, place::kPrintoutOn, 7, Step::LoopTop, false, true},
    {27, place::kPrintout, 7, Step::EndOfFlush, false, true},
    {64, place::kEditorLineReopen, 8, Step::EditorDisplay},
    {64, place::kEntryLineOpen, 9, Step::RevisePrompt},
    {5, place::kEntryStrips, 10, Step::RevisePrompt},
    {24, place::kLoopSend, 11, Step::LoopTop},
    {24, place::kPrintout, 11, Step::EndOfFlush, false, true},
    {57, place::kLoopReceive, 12, Step::LoopTop},
    {57, place::kXmodemReceive, 12, Step::ReceiverWait, true, false, true},
    // The receive option left over from a prompt given up after a failed
    // open: no receipt runs.
    {57, place::kLoopReceive, 12, Step::LoopTop, true},
    {61, place::kCommand, 16, Step::EndOfDump, true},
    {69, place::kLoopReceive, 13, Step::LoopTop},
    {53, place::kFileList, 14, Step::AfterFileList},
    {61, place::kXmodemReceive, 15, Step::ReceiverCancel, true, false, true},
    {61, place::kCaptureWrite, 16, Step::ReceiveCommand, false, false, true},
    {61, place::kCommand, 16, Step::EndOfDump},
    {53, place::kDumpOpen, 17, Step::EndOfDump},
    {67, place::kSpecOpen, 18, Step::SpecPrompt},
    {53, place::kSpecOpen, 19, Step::SpecPrompt},
    {70, place::kKeyFile, 20, Step::StartupStep8},
    {71, place::kDefaultsWrite, 20, Step::StartupStep3},
    {67, place::kDefaultsDelete, 20, Step::StartupStep3},
    {68, place::kEntryLineOpen, 21, Step::NoSerialPort},
    {57, place::kEntryLineOpen, 12, Step::LoopTop},
    {71, place::kDirectoryFile, 20, Step::StartupStep8},
    {61, place::kDirectoryFile, 16, Step::EndOfDump},
    {72, place::kDirectoryFile, 24, Step::Exit},
    {53, place::kDirectoryOpen, 23, Step::LoopTop},
    {64, place::kDirectoryOpen, 23, Step::LoopTop},
    {61, place::kDirectoryOpen, 16, Step::EndOfDump},
    {57, place::kRedial, 12, Step::LoopTop},
    {64, place::kManualLineOpen, 24, Step::Exit},
    {64, place::kPrintoutOn, 11, Step::EndOfFlush, false, true},
    {61, place::kPrintout, 11, Step::EndOfFlush, false, true},
    {61, place::kDefaultsWrite, 16, Step::DefaultsInMemory},
    {61, place::kKeyFile, 16, Step::EndOfDump},  // not in start-up: as any full disk
    {62, place::kViewRead, 22, Step::NextViewRow},
    {62, place::kLoopReceive, 24, Step::Exit},
    {54, place::kSpecOpen, 19, Step::SpecPrompt},
    {54, place::kLoopSend, 24, Step::Exit},
};

TEST(Recover, TheFirstMatchingRuleDecidesWhereTheProgramGoesOn) {
  for (const RuleCase& c : kRuleCases) {
    // A fresh rig for each row, because a recovery changes the state that the next match would
    // read, such as the printout flag.
    test::ProgramRig run;
    run.s.capture.xmodem = c.xmodem_receive;
    run.s.printout.on = c.printout_on;
    run.s.capture.active = c.capture_active;
    run.s.startup.line_open_after_reinit = c.after_reinit;
    run.keys.type(" ");  // for the rule that waits for a key
    DeviceError e{c.number, c.place};
    // The rule is asked for before recover runs, since recover may clear the very flags that the
    // match depends on.
    EXPECT_EQ(matching_rule(run.s, e), c.rule) << c.number << " at " << c.place;
    EXPECT_EQ(recover(run.s, e).step, c.step) << c.number << " at " << c.place;
  }
}

class RecoverTest : public ::testing::Test, public test::ProgramRig {
 protected:
  // The screen is cleared and the cursor put on row 2, so the row numbers in the tests count from
  // there: an alert comes on row 2, or on row 3 when a received line ended first.
  RecoverTest() {
    start_terminal();
    screen_clear(dev);
    screen_locate(dev, 2, 1);
  }

  Next run() { return settle(go(Step::LoopTop)); }
  // A capture that cannot get its file back (drive not ready), and a key
  // for the drive-trouble question: where the recovery goes on.
  Next drive_trouble_reopening_the_capture() {
    s.capture.active = true;
    s.capture.file_name = "CAP.TXT";
    // Only the next open fails, so the file can be opened again when start-up runs a second time.
    disk.fail_next_open(71);
    // The key comes a little later than now, so the question really waits and a clock.on_wait hook
    // gets to see it on the screen.
    keys.at_us(clock.now_us() + 1000).type(" ");
    try {
      resume_capture(s);
    } catch (const DeviceError& e) {
      // The exception is caught here and handed to recover, because resume_capture is called
      // directly and not from within a step.
      return recover(s, e);
    }
    return go(Step::LoopTop);
  }
  Next receive(std::string_view bytes) {
    com1.deliver(bytes);
    return run();
  }
  // Sets up both halves of a running printout, the flag and the open channel. A time-out has to
  // undo both.
  void printout_on() {
    s.printout.on = true;
    printer_width(dev, "LPT1:", 255);
    file_open(dev, kPrintChannel, "LPT1:", FileMode::Output);
  }
  // The bright cells of a row as text: what the alerts wrote.
  std::string bright(int r) {
    std::string text;
    for (int c = 1; c <= 80; ++c) {
      if (cell(r, c).fg == s.work.highlight) text += static_cast<char>(screen_char_at(dev, r, c));
    }
    return text;
  }
};

TEST_F(RecoverTest, APrinterOutOfPaperSwitchesPrintoutOffAndTheTerminalGoesOn) {
  printout_on();
  printer.fail_writes(27);
  // The text and its return use up row 2, so the alert starts on row 3. It ends without a new
  // line, and the text received next follows it on the same row.
  receive("hello\r");
  EXPECT_EQ(row(3), "<<CHECK PRINTER>>");
  EXPECT_EQ(bright(3), "<<CHECK PRINTER>>");
  EXPECT_FALSE(s.printout.on);
  EXPECT_EQ(sound.beeps(), 1);
  receive(" more");
  EXPECT_EQ(row(3), "<<CHECK PRINTER>> more");
}

TEST_F(RecoverTest, APrinterTimingOutIsSwitchedOffAndClosed) {
  printout_on();
  printer.fail_next_write(24);
  receive("text\r");
  EXPECT_EQ(row(3), "<<TIMEOUT>><<PRINTOUT OFF>>");
  EXPECT_FALSE(s.printout.on);
  EXPECT_FALSE(printer.is_open(1));
  EXPECT_FALSE(file_is_open(dev, kPrintChannel));
}

TEST_F(RecoverTest, ALineTimingOutAsksToCheckTheModem) {
  com1.fail_next_write(24);
  // The key whose sending failed is not sent again: "a" is lost, and the next key, "b", is all the
  // modem gets.
  keys.type("a");
  run();
  EXPECT_EQ(row(2), "<<TIMEOUT>><<CHECK MODEM>>");
  keys.type("b");
  run();
  EXPECT_EQ(com1.sent(), "b");
}

// With printout on, a time-out of the line takes the message and the effect of the printer's
// time-out: printout goes off, and CHECK MODEM is not shown. The loop must still reach Idle and
// send the next key.
TEST_F(RecoverTest, ALineTimeOutWithPrintoutOnContinuesTheLoop) {
  printout_on();
  com1.fail_next_write(24);
  keys.type("a");
  Next next = run();
  EXPECT_EQ(next.step, Step::Idle);
  EXPECT_EQ(row(2), "<<TIMEOUT>><<PRINTOUT OFF>>");
  EXPECT_FALSE(s.printout.on);
  keys.type("b");
  run();
  EXPECT_EQ(com1.sent(), "b");
}

TEST_F(RecoverTest, LineNoiseLeavesAnEmptyAlert) {
  // The read fails once. The bytes stay in the buffer, so the next read delivers "ok" right after
  // the alert, which has no text of its own for this number.
  com1.fail_next_read(57);
  receive("ok");
  EXPECT_EQ(row(2), "<<>>ok");
}

TEST_F(RecoverTest, AnOverflowSendsXoffAndSwitchesPrintoutOff) {
  printout_on();
  // The failed read loses nothing here: "abc" is still waiting and is shown after both alerts.
  com1.fail_next_read(69);
  receive("abc");
  EXPECT_EQ(row(2), "<<OVERFLOW>><<PRINTOUT OFF>>abc");
  EXPECT_EQ(com1.sent(), "\x13\x11");  // XOFF, then XON once the buffer is empty
  EXPECT_FALSE(s.printout.on);
  EXPECT_FALSE(s.line_status.xoff_sent);
}

TEST_F(RecoverTest, ADiskFullWhileCapturingEndsTheCapture) {
  s.capture.active = true;
  s.capture.file_name = "CAP.TXT";
  resume_capture(s);
  // No further byte fits on the disk, so storing the received "x" in the capture file fails with
  // 61.
  disk.fail_after_bytes(0, 61);
  receive("x");
  EXPECT_EQ(row(3), "===DISK IS FULL===");
  EXPECT_FALSE(s.capture.active);
  // One for the full disk, one for the end of the receipt.
  EXPECT_EQ(sound.beeps(), 2);
  EXPECT_EQ(row(5), "===RECEIPT OF FILE CAP.TXT TERMINATED===");
}

// The question is gone once start-up has redrawn the screen, so the hook keeps the first screen
// seen while the program waits, and the later waits leave it alone.
TEST_F(RecoverTest, AnUnreadyDiskAfterStartUpRestartsFromTheFunctionKeys) {
  std::string seen;
  clock.on_wait = [&] {
    if (seen.empty()) seen = screen();
  };
  Next next = drive_trouble_reopening_the_capture();
  EXPECT_EQ(next.step, Step::StartupStep8);
  settle(next);
  EXPECT_NE(
      seen.find(
          "*** Can't read/write file in the default drive.\nCorrect and hit any key to resume.."),
      std::string::npos);
  // Row 1 holds the prompt, rows 2 to 24 are empty and row 25 holds the help line, hence the 23
  // line ends between them.
  EXPECT_EQ(screen(),
            "===Proceed ...\n" + std::string(23, '\n') + " " + std::string(kHelpLine) + "\n");
  EXPECT_EQ(cursor_row(dev), 2);
  EXPECT_TRUE(file_is_open(dev, 2));  // the capture is given its file back
  EXPECT_TRUE(line_is_open(dev));
}

// A message that would not fit in the rest of the row begins on the next:
// after a typed answer that ends far right, say.
TEST_F(RecoverTest, ARuleMessageIsNotSplitAtTheRightEdge) {
  // After 49 characters the cursor is at column 50 with 31 columns left, too few for the 47
  // characters of the first message line. It therefore starts on row 3, and row 2 keeps just the
  // typed text.
  screen_put(dev, std::string(49, 'y'));
  std::string seen;
  clock.on_wait = [&] {
    if (seen.empty()) seen = row(2) + "|" + row(3) + "|" + row(4);
  };
  drive_trouble_reopening_the_capture();
  EXPECT_EQ(seen, std::string(49, 'y') +
                      "|*** Can't read/write file in the default drive.|Correct and hit any key "
                      "to resume..");
}

// Drive trouble runs start-up again from the function keys; a port gone by
// then is no fault of the stored parameters.
TEST_F(RecoverTest, APortGoneWhenStartUpRunsAgainKeepsTheDefaultsAndTheSession) {
  std::string stored = disk.get("quorvin.def");
  // Number 68 when the line opens during a repeated start-up leads to Step::NoSerialPort, the
  // after_reinit row of the table. The defaults file must keep its contents, and no copy named
  // quorvin.def.old may appear.
  com1.set_open_failure(68);
  Next next = settle(drive_trouble_reopening_the_capture());
  EXPECT_EQ(next.step, Step::Idle);
  EXPECT_EQ(disk.get("quorvin.def"), stored);
  EXPECT_FALSE(disk.exists("quorvin.def.old"));
  EXPECT_FALSE(line_is_open(dev));
  EXPECT_EQ(row(1), "===Proceed ...");
  EXPECT_EQ(row(25), " " + std::string(kHelpLine));
  // The session runs on without a line: a typed key gets an alert instead of being sent. Once the
  // port answers again, Alt-P with the reply 2 opens it.
  keys.type("a");
  run();
  EXPECT_EQ(row(2), "<<LINE NOT OPEN>>");
  com1.set_open_failure(0);
  keys.extended(scan::kAltP).type("2");
  run();
  EXPECT_TRUE(line_is_open(dev));
}

TEST_F(RecoverTest, AFailureNoRuleCoversEndsWithTheReportOnRow25) {
  printout_on();
  com1.fail_next_read(25);
  Next next = receive("x\r");
  EXPECT_EQ(next.step, Step::Exit);
  EXPECT_EQ(next.status, 1);
  // The number after "line" goes with the place of the failure: 202 for this read, 204 for the
  // failed XOFF in AFailureInsideARuleEndsTheProgram. The arrow belongs to the screen row only, so
  // s.exit_report starts with the space that follows it.
  EXPECT_EQ(row(25), "► Sorry, NON-RECOVERABLE ERROR  25 at line 202");
  EXPECT_EQ(s.exit_report, " Sorry, NON-RECOVERABLE ERROR  25 at line 202");
  EXPECT_FALSE(line_is_open(dev));
  EXPECT_FALSE(file_is_open(dev, kPrintChannel));
  EXPECT_EQ(sound.beeps(), 1);
}

// Whatever the printer's failure, printout goes off and the session goes on.
TEST_F(RecoverTest, EveryPrinterFailureTakesTheTimeOutPath) {
  // Elsewhere some of these numbers have rules of their own, such as 57 for noise on the line and
  // 61 for a full disk. At the printer they all take the time-out message. 27 is left out because
  // it has its own alert, CHECK PRINTER.
  for (int number : {25, 57, 61, 64, 68, 70}) {
    printout_on();
    printer.fail_next_write(number);
    Next next = receive("x\r");
    EXPECT_EQ(next.step, Step::Idle) << number;
    EXPECT_NE(screen().find("<<TIMEOUT>><<PRINTOUT OFF>>"), std::string::npos) << number;
    EXPECT_FALSE(s.printout.on) << number;
    EXPECT_FALSE(file_is_open(dev, kPrintChannel)) << number;
    EXPECT_TRUE(line_is_open(dev)) << number;
    // The message is searched for on the whole screen, so what this round showed must be gone
    // before the next one looks.
    screen_clear(dev);
  }
}

TEST_F(RecoverTest, AFailureInsideARuleEndsTheProgram) {
  // The two failures strike in turn: the read overflows, and the XOFF which that rule sends then
  // times out. A failure while recovering is not matched against the rules again; it ends the
  // program with status 1, and the report names the second failure, 24.
  com1.fail_next_read(69);
  com1.fail_next_write(24);  // the XOFF of the overflow rule
  Next next = receive("x");
  EXPECT_EQ(next.step, Step::Exit);
  EXPECT_EQ(next.status, 1);
  EXPECT_EQ(s.exit_report, " Sorry, NON-RECOVERABLE ERROR  24 at line 204");
}

TEST_F(RecoverTest, MessagesOfTheRulesForOtherDialogues) {
  struct Case {
    int number;
    int place;
    // Zero stands for a message written where the cursor is, row 10 here; any other value is the
    // fixed row that the message goes to. In both cases the cursor ends on the row below.
    int at_row;
    const char* text;
  };
  // The messages take these in: the reply gives the entry number in "entry #12", and the file name
  // appears in the CAN'T OPEN alert.
  s.prompt.reply = "12";
  s.work.screendump_file = "B:DUMP.TXT";
  const Case cases[] = {
      {71, place::kDriveProbe, 0, "DISK NOT READY!"},
      {5, place::kEntryStrips, 20, "*** Invalid stripping for entry #12"},
      {64, place::kEntryLineOpen, 20, "*** Invalid parameters for entry #12"},
      {53, place::kFileList, 0, "*** File(s) not found. Try again."},
      {53, place::kSpecOpen, 0, "*** File not found. Try again."},
      {72, place::kSpecOpen, 0, "*** Disk media error. Try again."},
      {64, place::kSpecOpen, 0, "*** Not a valid file name. Try again."},
      {61, place::kXmodemReceive, 0, "*** DISK IS FULL"},
  };
  for (const Case& c : cases) {
    // Only the XMODEM case runs with a receipt going on. The flags are set anew for each case, so
    // they do not leak into the next.
    s.capture.xmodem = s.capture.active = c.place == place::kXmodemReceive;
    screen_locate(dev, 10, 1);
    recover(s, DeviceError{c.number, c.place});
    int r = c.at_row ? c.at_row : 10;
    EXPECT_EQ(row(r), c.text) << c.number << " at " << c.place;
    EXPECT_EQ(cursor_row(dev), r + 1);
    screen_clear(dev);
  }
  s.capture.xmodem = s.capture.active = false;

  screen_locate(dev, 10, 1);
  recover(s, DeviceError{67, place::kSpecOpen});
  EXPECT_EQ(row(10), "*** Either too many files, or");
  EXPECT_EQ(row(11), "*** Not a valid file name. Try again.");

  // This alert goes to row 1 from column 40, away from the dialogue, and the cursor must then
  // return to the saved position.
  s.prompt.saved_row = 9;
  s.prompt.saved_col = 4;
  recover(s, DeviceError{53, place::kDumpOpen});
  EXPECT_EQ(row(1).substr(39), "***CAN'T OPEN B:DUMP.TXT***");
  EXPECT_EQ(cell(1, 40).fg, s.work.highlight);
  EXPECT_EQ(cursor_row(dev), 9);
  EXPECT_EQ(cursor_col(dev), 4);

  screen_put(dev, "old text on the message row");
  screen_locate(dev, 22, 1);
  // The message starts at column 31. The blanks expected before it show that the old text of row
  // 22 was wiped first.
  screen_put(dev, "old text on the message row");
  EXPECT_EQ(recover(s, DeviceError{64, place::kEditorLineReopen}).step, Step::EditorDisplay);
  EXPECT_EQ(row(22), std::string(30, ' ') + "*** Invalid Communication Parameter.  TRY AGAIN.");
}

TEST(FileErrorText, NamesTheFileFailuresAndNothingForOthers) {
  const std::pair<int, const char*> cases[] = {
      {52, "Not a valid file name."},   {64, "Not a valid file name."},
      {67, "Not a valid file name."},   {53, "File not found."},
      {70, "Disk is write protected."}, {71, "Check disk drive."},
      {72, "Disk media error."},
  };
  for (const auto& [number, text] : cases) EXPECT_EQ(file_error_text(number), text);
  // A full disk gets no text here, so an empty result means that the number is not one of the file
  // failures named above.
  EXPECT_EQ(file_error_text(61), "");
}

}  // namespace
}  // namespace qv
