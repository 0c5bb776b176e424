/*
 * Runs start-up against a scripted disk, keyboard, clock and serial line and checks what is left
 * on each of them. The usual path makes or reads quorvin.def and quorvin.key, shows the notice
 * until a key or 2000 ticks, opens the line and draws the reminder; the other tests break one part
 * of that path. Faults, files and keys have to be scripted before start(), which runs through all
 * the waits. Screens that are gone by the time it returns are caught in clock.on_wait, which is
 * called while the program waits.
 */
#include "program/startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/channels.h"
#include "core/places.h"
#include "keys/key_file.h"
#include "support/program_rig.h"

namespace qv {
namespace {

// The opening notice as the key wait shows it.
const char* const kNotice = R"(                                                           tm
               ═══════════════ T E R M I N A L ═══════════════

                           PC communications suite

      ╓──────────────────────────────────────────────────────────────╖
      ║ QUORVIN is a communications program. It shows a 25 x 80 PC   ║
      ║ text screen, sends what you type to the serial line and      ║
      ║ shows what the computer at the other end sends back.         ║
      ║                                                              ║
      ║ With no port given at start, COM1 is the built-in modem:     ║
      ║ dial a telnet host with ATDT host:port.                      ║
      ║                                                              ║
      ║ The defaults are kept in quorvin.def, the dialing directory  ║
      ║ in quorvin.dir and the function keys in quorvin.key, all in  ║
      ║ the current directory.                                       ║
      ║ In the terminal, <Home> shows the command summary.           ║
      ╙──────────────────────────────────────────────────────────────╜
                          (C) 2026 the QUORVIN developers





Hit any key to continue ...
)";

// The terminal after start-up: the proceed message, the modem reminder and
// the help line.
const char* const kAfterStartup =
    R"(===Proceed ...                             MAKE SURE THAT YOUR MODEM IS ON

                                      ╒══════════════════════════════════════╕
                                      │      =====   QUORVIN III    =====    │
                                      │           Revised March 1984         │
                                      │  COLOR/MUSIC/WINDOWS/<QUORVIN BBS>   │
                                      │       Communications Program for     │
                                      │       The IBM Personal Computer      │
                                      │──────────────────────────────────────│
                                      │              FOR DOS 2.0             │
                                      │ Press: <Home> for command summary    │
                                      │   <Alt>-E if you can't see           │
                                      │               your keyboard input    │
                                      │   <Ctrl>-Home for Split              │
                                      │              Screen Operation        │
                                      │   <Alt>-I for I.B.M.3101 Operation   │
                                      ╘══════════════════════════════════════╛







 ^PrtSc=prnt  Alt- T=tran R=recv V=view D=dial E=echo M=mesg X=exit <Home>=Help
)";

const char* const kDefaultsLines[31] = {
    R"("INITIALIII")",
    R"("Baud rate","300")",
    R"("Parity","E")",
    R"("Data bits","7")",
    R"("Stop bits","1")",
    R"("Echo","N")",
    R"("Messages","N")",
    R"("Strip #1","0")",
    R"("Replace #1","0")",
    R"("Strip #2","0")",
    R"("Replace #2","0")",
    R"("Strip #3","0")",
    R"("Replace #3","0")",
    R"("Pacing p=","")",
    R"("Logged drive","B:")",
    R"("Margin width","70")",
    R"("Screendump file","B:SCRNDUMP.QVN")",
    R"("Redial delay","20")",
    R"("Connect prompt","CONNECT")",
    R"("Line 25 help","Y")",
    R"("Foreground","7")",
    R"("Background","0")",
    R"("High inten.","15")",
    R"("Print port","LPT1:")",
    R"("Print init.","")",
    R"("Print width","80")",
    R"("Comm. port","COM1:")",
    R"("Comm. init.",",CS,DS")",
    R"("Modem init.","")",
    R"("C/R subst.","}")",
    R"("INITIALIII")",
};

// Each line ends in CR LF and the file in the end mark 0x1A. The tests compare files byte for
// byte, so both matter.
std::string builtin_defaults_file() {
  std::string file;
  for (const char* line : kDefaultsLines) file += std::string(line) + "\r\n";
  return file + "\x1a";
}

// The file is 41 records of 128 bytes, 5248 in all. Record 0 is the marker, 10 characters padded
// with 118 blanks; key k follows at offset 128 * k, an empty one being 126 blanks and two zero
// bytes.
std::string empty_key_file() {
  std::string file = "INITIALIII" + std::string(118, ' ');
  for (int k = 1; k <= 40; ++k) file += std::string(126, ' ') + std::string(2, '\0');
  return file;
}

class StartupTest : public ::testing::Test, public test::ProgramRig {
 protected:
  // The screen when start-up first waits (the key wait shows the notice).
  void watch_first_wait() {
    // Must be called before start(). Even a blank screen reads as 25 line ends, so first_wait is
    // non-empty after the first call and later waits leave it alone.
    clock.on_wait = [this] {
      if (first_wait.empty()) first_wait = screen();
    };
  }
  std::string first_wait;
};

TEST_F(StartupTest, FirstRunInAnEmptyFolderCreatesBothFilesSilently) {
  watch_first_wait();
  // The key comes at tick 5, not at once, so that the notice is really waited on and can be
  // caught.
  keys.at_tick(5).type("x");
  Next next = start();
  EXPECT_EQ(next.step, Step::Idle);
  EXPECT_EQ(first_wait, kNotice);
  EXPECT_EQ(screen(), kAfterStartup);
  EXPECT_EQ(cursor_row(dev), 2);
  EXPECT_EQ(cursor_col(dev), 1);
  // Missing files are no damage: they are created without the beep that a rebuilt damaged file
  // gives.
  EXPECT_EQ(sound.beeps(), 0);
  EXPECT_EQ(disk.get("quorvin.def"), builtin_defaults_file());
  EXPECT_EQ(disk.get("quorvin.key"), empty_key_file());
  EXPECT_EQ(com1.opens(), 1);
  EXPECT_EQ(com1.open_params().baud, 300);
  EXPECT_EQ(com1.open_params().parity, 'E');
  EXPECT_EQ(com1.sent(), "");  // the key of the key wait is not sent, nor an empty modem init
  EXPECT_EQ(s.line.param_string, "COM1:300,E,7,1,CS,DS");
  EXPECT_EQ(s.line, s.work.line_default);
}

TEST_F(StartupTest, ColoursOfTheReminderAndTheHelpLine) {
  keys.type("x");
  start();
  // Both bars are checked at their edges. The heading is reversed from column 39 to 78 and column
  // 79 is plain again; the help line is reversed from column 2 to 79, leaving columns 1 and 80
  // plain.
  const Cell& heading = cell(1, 39);
  EXPECT_EQ(heading.fg, 0);
  EXPECT_EQ(heading.bg, 7);
  EXPECT_EQ(cell(1, 78).bg, 7);
  EXPECT_EQ(cell(1, 79).bg, 0);
  EXPECT_EQ(cell(3, 39).fg, 7);
  EXPECT_EQ(cell(25, 1).bg, 0);
  EXPECT_EQ(cell(25, 2).bg, 7);
  EXPECT_EQ(cell(25, 79).bg, 7);
  EXPECT_EQ(cell(25, 80).bg, 0);
}

TEST_F(StartupTest, WithoutAKeyTheReminderFollowsAfter2000Ticks) {
  // No key is scripted, so the wait can end only by running out.
  start();
  EXPECT_EQ(screen(), kAfterStartup);
  EXPECT_NEAR(clock.ticks(), 2000, 1.5);
}

TEST_F(StartupTest, AKeyEndsTheWaitAtOnce) {
  keys.at_tick(50).type("q");
  start();
  EXPECT_NEAR(clock.ticks(), 50, 0.01);  // the wait ends with the key, not with its tick
  EXPECT_EQ(com1.sent(), "");
}

TEST_F(StartupTest, StoredLineParametersHelpLineAndModemInitApply) {
  std::string file = builtin_defaults_file();
  // If the text to replace is not found, find gives npos and std::string::replace throws, so a
  // changed built-in line cannot turn an edit into a silent no-op.
  auto replace = [&](const std::string& from, const std::string& to) {
    file.replace(file.find(from), from.size(), to);
  };
  replace(R"("Baud rate","300")", R"("Baud rate","1200")");
  replace(R"("Parity","E")", R"("Parity","N")");
  replace(R"("Data bits","7")", R"("Data bits","8")");
  replace(R"("Line 25 help","Y")", R"("Line 25 help","n")");
  // The carriage return is part of the quoted value. Reading must not take it for the end of the
  // line, or "ATZ\r" would not reach the modem whole.
  replace(R"("Modem init.","")", "\"Modem init.\",\"ATZ\r\"");
  disk.put("quorvin.def", file);
  keys.type(" ");
  start();
  // No beep shows that the edited file was accepted as it stands and not rebuilt.
  EXPECT_EQ(sound.beeps(), 0);
  EXPECT_EQ(com1.open_params().baud, 1200);
  EXPECT_EQ(com1.open_params().data_bits, 8);
  EXPECT_EQ(com1.sent(), "ATZ\r");
  EXPECT_EQ(row(25), "");
  // The file holds a small n; the setting is kept as a capital N, and row 25 stays blank.
  EXPECT_EQ(s.settings.entry[19].value, "N");
}

TEST_F(StartupTest, ADamagedDefaultsFileIsAnnouncedAndRebuilt) {
  std::string builtin = builtin_defaults_file();
  std::string lines28;  // the marker, 28 entries, the marker
  // Takes indexes 0 to 28, the marker and 28 entries. Index 29 is left out and index 30 closes the
  // list, so both markers are right and only the number of entries is wrong.
  for (int i = 0; i < 29; ++i) lines28 += std::string(kDefaultsLines[i]) + "\r\n";
  lines28 += std::string(kDefaultsLines[30]) + "\r\n\x1a";
  // Each content breaks one thing the reader relies on: the exact marker, the number of entries or
  // the closing marker. The binary text needs its length of 10 spelled out, because its first byte
  // is zero and would otherwise end the string.
  const std::pair<const char*, std::string> cases[] = {
      {"lower-case marker", "\"initialiii\"" + builtin.substr(builtin.find("\r\n"))},
      {"28 entries", lines28},
      {"empty file", ""},
      {"cut short", builtin.substr(0, 200)},
      {"no closing marker", builtin.substr(0, builtin.rfind("\"INITIALIII\"")) + "\"END\"\r\n"},
      {"binary", std::string("\x00\xff\"\x1a\x01,,\r\n\"", 10)},
  };
  for (const auto& [what, contents] : cases) {
    // A rig of its own for each case, so that the file rebuilt for one is not found by the next.
    test::ProgramRig run;
    run.disk.put("quorvin.def", contents);
    std::string seen;
    run.clock.on_wait = [&] {
      if (seen.empty()) seen = run.row(20);
    };
    run.keys.at_tick(5).type(" ");
    run.start();
    EXPECT_EQ(run.sound.beeps(), 1) << what;
    EXPECT_EQ(seen, "*** Re-initializing Default File ***") << what;
    EXPECT_EQ(run.disk.get("quorvin.def"), builtin) << what;
    EXPECT_EQ(run.row(1).substr(0, 14), "===Proceed ...") << what;
  }
}

TEST_F(StartupTest, WithoutASerialPortTheDefaultsAreRebuiltOnceThenTheProgramEnds) {
  // A null back end stands for a port that does not exist, whatever name is asked for.
  dev.find_port = [](std::string_view) -> LineBackend* { return nullptr; };
  std::string seen;  // every screen the program waited on
  std::string box_end, message;
  clock.on_wait = [&] {
    seen += screen();
    // Picks out the second key wait. The tick test passes over the wait at the very start, and
    // message.empty() keeps the first catch from being overwritten. By then the reminder box has
    // been drawn, its last line on row 17.
    if (row(25) == "Hit any key to continue ..." && clock.ticks() > 1 && message.empty())
      box_end = row(17), message = row(18);
  };
  // One key for each of the two key waits: the first open fails, the defaults are rebuilt and
  // start-up runs again, and the second failure ends the program.
  keys.at_tick(5).type(" ").at_tick(40).type(" ");
  Next next = start();
  EXPECT_EQ(next.step, Step::Exit);
  EXPECT_EQ(next.status, 1);    // the program could not run: its caller is told
  EXPECT_EQ(sound.beeps(), 2);  // the re-initialisation, then the missing port
  // The cursor was left where the reminder box ended: the message begins on
  // the next row, whole, and nothing is drawn beside the box.
  EXPECT_TRUE(box_end.ends_with("═╛")) << box_end;
  EXPECT_EQ(message, "*** Re-initializing Default File ***");
  EXPECT_NE(seen.find("*** This program requires that you have a serial port."), std::string::npos);
  EXPECT_NE(seen.find("(returning to DOS)"), std::string::npos);
  EXPECT_EQ(keys.pending(), 0u);  // the key wait ran twice
  EXPECT_EQ(disk.get("quorvin.def"), builtin_defaults_file());
  EXPECT_EQ(screen(), std::string(25, '\n'));
}

TEST_F(StartupTest, TheExitSaysGoodbyeAndPausesBeforeClearing) {
  keys.type(" ");
  start();
  std::string row4;
  // The farewell is wiped before exit_program returns, so its row has to be read during the pause.
  clock.on_wait = [&] { row4 = row(4); };
  // Start-up has already used up ticks, so the pause is measured from here.
  double before = clock.ticks();
  Next next = exit_program(s);
  EXPECT_EQ(next.step, Step::Exit);
  EXPECT_NEAR(clock.ticks() - before, 25, 1.5);
  EXPECT_EQ(row4.substr(0, 18), "(returning to DOS)");
  EXPECT_EQ(screen(), std::string(25, '\n'));
  EXPECT_FALSE(line_is_open(dev));
}

// Text received after the last line end (a remote's prompt) is printed too
// when the program ends with printout on.
TEST_F(StartupTest, TheExitPrintsTheUnfinishedLastLine) {
  keys.type(" ");
  start();
  s.printout.on = true;
  // Setting the flag above opens nothing, so the test opens the print channel itself.
  file_open(dev, kPrintChannel, "LPT1:", FileMode::Output);
  com1.deliver("READY\r\nlogin: ");
  settle(go(Step::LoopTop));
  // Only the finished line is printed so far. "login: " has no line end and is held back until the
  // exit, which prints it without adding one.
  ASSERT_EQ(printer.output(), "READY\r\n");
  exit_program(s);
  EXPECT_EQ(printer.output(), "READY\r\nlogin: ");
}

TEST_F(StartupTest, AKeyFileWithoutTheMarkerIsEmptiedAndGoodKeysLoad) {
  std::string file = empty_key_file();
  // Record 0 is the marker, so key 3 starts at byte 384 and the 128 bytes replaced are exactly its
  // record.
  file.replace(128 * 3, 128, key_record("LOGON\r"));  // key 3
  disk.put("quorvin.key", file);
  keys.type(" ");
  start();
  EXPECT_EQ(s.function_keys.keys[3], "LOGON\r");
  EXPECT_EQ(s.function_keys.keys[4], "");

  test::ProgramRig damaged;
  // "garbage" takes the place of the first 7 bytes of the marker and the next 1000 bytes follow
  // unchanged. The record of key 3 is therefore still whole in the file, yet it must not load,
  // because the marker decides for the whole file.
  damaged.disk.put("quorvin.key", "garbage" + file.substr(7, 1000));
  damaged.keys.type(" ");
  damaged.start();
  EXPECT_EQ(damaged.disk.get("quorvin.key"), empty_key_file());
  EXPECT_EQ(damaged.s.function_keys.keys[3], "");
}

TEST_F(StartupTest, AWriteProtectedDiskDuringStartUpWaitsForAKeyAndTriesAgain) {
  disk.fail_next_write(70);   // rebuilding the missing defaults file
  // The order of the keys follows the order of the waits: the failed write stops start-up first,
  // and the notice's key wait comes after the retry.
  keys.at_tick(3).type(" ");  // "Correct and hit any key"
  keys.at_tick(6).type(" ");  // the key wait
  std::string seen;
  clock.on_wait = [&] {
    if (seen.empty()) seen = screen();
  };
  start();
  EXPECT_NE(
      seen.find(
          "*** Can't read/write file in the default drive.\nCorrect and hit any key to resume..\n"),
      std::string::npos);
  EXPECT_EQ(row(1).substr(0, 14), "===Proceed ...");
  EXPECT_EQ(disk.get("quorvin.def"), builtin_defaults_file());
  EXPECT_EQ(keys.pending(), 0u);
  // The failed write left no empty file behind to be re-initialised.
  EXPECT_EQ(sound.beeps(), 1);
}

// ---- Nothing the user wrote is lost ------------------------------------------

TEST_F(StartupTest, ARebuiltDefaultsFileKeepsTheDamagedOneAside) {
  // The opening marker is right, but one entry and no closing marker make the file count as
  // damaged.
  const std::string damaged = "\"INITIALIII\"\r\n\"Baud rate\",\"2400\"\r\n";
  disk.put("quorvin.def", damaged);
  keys.type(" ");
  start();
  EXPECT_EQ(disk.get("quorvin.def"), builtin_defaults_file());
  EXPECT_EQ(disk.get("quorvin.def.old"), damaged);
}

TEST_F(StartupTest, AKeyFileWithoutTheMarkerIsKeptAsideBeforeItIsEmptied) {
  disk.put("quorvin.key", "my own keys");
  keys.type(" ");
  start();
  EXPECT_EQ(disk.get("quorvin.key"), empty_key_file());
  EXPECT_EQ(disk.get("quorvin.key.old"), "my own keys");
}

// Step 4 moves the damaged file aside in place of deleting it: one already
// gone is rebuilt all the same, a drive that refuses asks for a correction.
TEST_F(StartupTest, AFailingDeleteInTheReinitialisation) {
  for (int number : {53, 70}) {
    test::ProgramRig run;
    run.disk.put("quorvin.def", "damaged");
    run.disk.fail_next_remove(number);
    std::string seen;
    run.clock.on_wait = [&] {
      if (seen.empty()) seen = run.screen();
    };
    run.keys.at_tick(3).type(" ").at_tick(6).type(" ").at_tick(9).type(" ");
    Next next = run.start();
    EXPECT_EQ(next.step, Step::Idle) << number;
    EXPECT_EQ(run.disk.get("quorvin.def"), builtin_defaults_file()) << number;
    bool asked = seen.find("Correct and hit any key to resume..") != std::string::npos;
    // Only 70 stops to ask for a correction; with 53 start-up goes on by itself. Both must end
    // with the rebuilt file and the damaged text under .old.
    EXPECT_EQ(asked, number == 70) << number;
    EXPECT_EQ(run.disk.get("quorvin.def.old"), "damaged") << number;
  }
}

// A full disk at the first start: reported, then start-up goes on whole with
// the built-in defaults and empty keys in memory, and leaves no empty files.
TEST_F(StartupTest, AFullDiskAtTheFirstStartStillStartsWholeFromMemory) {
  // No byte at all can be written, so neither file can be made and everything checked below comes
  // from memory.
  disk.fail_after_bytes(0, 61);
  std::string seen;
  clock.on_wait = [&] { seen += screen(); };
  keys.at_tick(5).type(" ");
  Next next = start();
  EXPECT_EQ(next.step, Step::Idle);
  EXPECT_NE(seen.find("===DISK IS FULL==="), std::string::npos);
  EXPECT_NE(seen.find("Hit any key to continue ..."), std::string::npos);
  EXPECT_EQ(row(1), "===Proceed ...                             MAKE SURE THAT YOUR MODEM IS ON");
  EXPECT_NE(row(25).find("<Home>=Help"), std::string::npos);
  EXPECT_TRUE(line_is_open(dev));
  EXPECT_EQ(s.line.param_string, "COM1:300,E,7,1,CS,DS");
  EXPECT_EQ(s.work.screendump_file, "B:SCRNDUMP.QVN");
  EXPECT_EQ(s.work.line_default, s.line);
  // An empty defaults file would count as damaged at the next start, so a failed write must leave
  // none behind.
  EXPECT_FALSE(disk.exists("quorvin.def"));
  EXPECT_FALSE(disk.exists("quorvin.key"));
  EXPECT_EQ(sound.beeps(), 2);  // the defaults, then the keys
}

// After the drive trouble of a write-protected disk the terminal runs step 8
// again: a disk found full then still goes on from memory.
TEST_F(StartupTest, AFullDiskWhenStepEightRunsAgainStillStartsWhole) {
  keys.type(" ");
  start();
  // The case under test is a repeat of step 8 with the terminal already up; without this flag the
  // rest would prove nothing.
  ASSERT_TRUE(s.startup.terminal_started);
  // With the key file gone step 8 has to write a new one, and that is the write made to fail
  // below.
  std::filesystem::remove(disk.dir() + "/quorvin.key");
  // Clears the proceed message of the first start, so the one checked later must come from the
  // second run.
  screen_clear(dev);
  disk.fail_next_write(61);
  Next next = settle(go(Step::StartupStep8));
  EXPECT_EQ(next.step, Step::Idle);
  EXPECT_EQ(row(1).substr(0, 14), "===Proceed ...");
  EXPECT_TRUE(line_is_open(dev));
  EXPECT_FALSE(disk.exists("quorvin.key"));
}

TEST_F(StartupTest, AFailureNothingRecoversFromNamesTheFileAndWhy) {
  for (const char* name : {"quorvin.def", "quorvin.key"}) {
    test::ProgramRig run;
    // A directory under the file's name can be neither read nor replaced as a file, so waiting for
    // a key and trying again would not help.
    std::filesystem::create_directory(run.disk.dir() + "/" + name);
    run.keys.type(" ");
    Next next = run.start();
    EXPECT_EQ(next.step, Step::Exit) << name;
    EXPECT_EQ(next.status, 1) << name;
    // Searching backwards from position 0 can match only at the beginning, so this tests that the
    // report starts with the text. The name and the reason may stand anywhere in it.
    EXPECT_EQ(run.s.exit_report.rfind(" Sorry, NON-RECOVERABLE ERROR  53 at line", 0), 0u) << name;
    EXPECT_NE(run.s.exit_report.find(std::string(name) + ": Is a directory"), std::string::npos)
        << run.s.exit_report;
  }
}

}  // namespace
}  // namespace qv
