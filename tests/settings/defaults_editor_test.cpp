/*
 * Drives the defaults dialogue of Alt-F with typed keys and compares the screens it shows while
 * waiting. Values are entered until Escape or the last entry; one question then accepts or cancels
 * them, and a second decides whether they go to the file. After that the line is reopened with the
 * new defaults, and a refused parameter string leads back to the entries. The tests follow each
 * path through the settings, the port, the disk and a running capture.
 */
#include "settings/defaults_editor.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/channels.h"
#include "session/line_settings.h"
#include "settings/settings.h"
#include "support/program_rig.h"

namespace qv {
namespace {

// Entries run down the left column, 1 to 15, and then down the right, 16 to 29. The numbers of
// returns in the tests follow from this: 14 lead to Margin width, 15 to Screendump file, 27 to
// Modem init. An empty value shows as two quotes.
const char* const kDefaultsScreen = R"(===SET NEW DEFAULTS===

 Present program defaults:

Baud rate       300            Screendump file B:SCRNDUMP.QVN
Parity          E              Redial delay    20
Data bits       7              Connect prompt  CONNECT
Stop bits       1              Line 25 help    Y
Echo            N              Foreground      7
Messages        N              Background      0
Strip #1        0              High inten.     15
Replace #1      0              Print port      LPT1:
Strip #2        0              Print init.     ''
Replace #2      0              Print width     80
Strip #3        0              Comm. port      COM1:
Replace #3      0              Comm. init.     ,CS,DS
Pacing p=       ''             Modem init.     ''
Logged drive    B:             C/R subst.      }
Margin width    70

 Enter ◄─┘ to leave unchanged - <space>◄─┘ for 'null' value - <ESC>◄─┘ to quit
*** Enter new values



)";

// Baud rate 1200, Echo typed as yes, Screendump file emptied, Escape at
// Redial delay; accepted, for this run only.
const char* const kAfterEditing = R"(===SET NEW DEFAULTS===

 Present program defaults:

Baud rate       1200           Screendump file ''
Parity          E              Redial delay    20
Data bits       7              Connect prompt  CONNECT
Stop bits       1              Line 25 help    Y
Echo            N              Foreground      7
Messages        N              Background      0
Strip #1        0              High inten.     15
Replace #1      0              Print port      LPT1:
Strip #2        0              Print init.     ''
Replace #2      0              Print width     80
Strip #3        0              Comm. port      COM1:
Replace #3      0              Comm. init.     ,CS,DS
Pacing p=       ''             Modem init.     ''
Logged drive    B:             C/R subst.      }
Margin width    70

===Proceed ...



 ^PrtSc=prnt  Alt- T=tran R=recv V=view D=dial E=echo M=mesg X=exit <Home>=Help
)";

// Escape is typed into the reply like any other character, so it takes effect only with the Return
// after it.
const std::string kEscapeReply = "\x1b\r";

// A Return alone leaves an entry as it is, so n of them move on by n entries.
std::string enters(int n) { return std::string(static_cast<size_t>(n), '\r'); }

class DefaultsEditor : public ::testing::Test, public test::ProgramRig {
 protected:
  void SetUp() override {
    start_terminal();
    file_before = disk.get("quorvin.def");
  }

  // Alt-F, then each group of keys a little after the one before, so that
  // the editor waits for each: waits[k] is the screen it shows before
  // group k arrives.
  Next edit(std::initializer_list<std::string> groups) {
    keys.extended(scan::kAltF);
    double tick = clock.ticks();
    for (const std::string& g : groups) keys.at_tick(tick += 10).type(g);
    keys.now();
    waits.clear();
    // Each wait adds a screen, so the size check below also catches a question too many or too
    // few.
    clock.on_wait = [this] { waits.push_back(screen()); };
    Next next = settle(go(Step::LoopTop));
    // The hook is taken off here, so steps that a test runs afterwards add nothing to waits.
    clock.on_wait = nullptr;
    EXPECT_EQ(waits.size(), groups.size()) << "the editor did not wait once for each group";
    return next;
  }
  // Returns a reference, so tests can also plant a value before the dialogue opens. n counts from
  // 1.
  std::string& value(int n) { return s.settings.entry[n].value; }
  // Row r of the screen seen at wait k.
  std::string waited_row(size_t k, int r) const {
    // A wait that never happened makes at() throw instead of reading past the end. The row is then
    // found by skipping r - 1 line ends.
    std::string text = waits.at(k);
    size_t at = 0;
    for (int i = 1; i < r; ++i) at = text.find('\n', at) + 1;
    return text.substr(at, text.find('\n', at) - at);
  }
  // Gives foreground/background, so "7/0" is normal and "0/7" reversed with the built-in colours.
  std::string colours(int r, int c) const {
    return std::to_string(cell(r, c).fg) + "/" + std::to_string(cell(r, c).bg);
  }

  std::string file_before;
  std::vector<std::string> waits;
};

TEST_F(DefaultsEditor, TheScreenOfTheDefaultsGoldenWaitingAtTheFirstEntry) {
  int beeps = sound.beeps();
  keys.extended(scan::kAltF);
  clock.on_wait = [this] {
    // Only the first wait is looked at: it comes before any key of the dialogue has arrived, with
    // the cursor at the first entry.
    if (waits.empty()) {
      waits.push_back(screen());
      EXPECT_EQ(cursor_row(dev), 5);
      // Values start at column 17, so 300 fills columns 17 to 19, column 20 stays blank and the
      // reply begins at 21.
      EXPECT_EQ(cursor_col(dev), 21) << "one column after the value 300";
      EXPECT_TRUE(dev.screen.cursor_visible);
      EXPECT_EQ(colours(3, 1), "0/7") << "the heading is reversed";
      EXPECT_EQ(colours(3, 79), "0/7") << "over 79 columns";
      EXPECT_EQ(colours(3, 80), "7/0");
      EXPECT_EQ(colours(21, 1), "0/7");
      EXPECT_EQ(colours(21, 79), "0/7");
      EXPECT_EQ(colours(5, 17), "7/0") << "values in the normal colours";
      EXPECT_EQ(colours(22, 1), "7/0");
    }
  };
  keys.at_tick(clock.ticks() + 10).type(kEscapeReply + "y" + "n");
  settle(go(Step::LoopTop));
  clock.on_wait = nullptr;
  ASSERT_FALSE(waits.empty());
  EXPECT_EQ(waits[0], kDefaultsScreen);
  EXPECT_EQ(sound.beeps(), beeps + 1);
}

TEST_F(DefaultsEditor, EditedValuesShowParsedAndTheLineReopensWithThem) {
  int opens = com1.opens();
  // 1200 goes to entry 1, three returns pass entries 2 to 4, "yes" answers Echo, ten returns pass
  // entries 6 to 15, the space empties Screendump file, and Escape ends at entry 17.
  edit({"1200\r" + enters(3) + "yes\r" + enters(10) + " \r" + kEscapeReply, "y", "n"});
  EXPECT_EQ(waited_row(1, 22), "*** New values ok (y/n)?");
  EXPECT_EQ(waited_row(2, 22), "*** Make these changes permanent (y/n)?");
  EXPECT_EQ(screen(), kAfterEditing);
  EXPECT_EQ(cursor_row(dev), 22);
  EXPECT_EQ(cursor_col(dev), 1);
  EXPECT_EQ(value(setting::kEcho), "N") << "yes is stored back as N";
  EXPECT_EQ(value(setting::kScreendumpFile), "");
  EXPECT_EQ(s.line.param_string, "COM1:1200,E,7,1,CS,DS");
  EXPECT_EQ(s.line, s.work.line_default);
  EXPECT_EQ(com1.opens(), opens + 1);
  EXPECT_EQ(com1.open_params().baud, 1200);
  EXPECT_TRUE(line_is_open(dev));
  EXPECT_EQ(disk.get("quorvin.def"), file_before) << "n keeps the file as it was";
}

TEST_F(DefaultsEditor, YMakesTheChangesPermanent) {
  edit({"2400\r" + kEscapeReply, "y", "y"});
  // The expected file is the old one with a single line exchanged, so the comparison also proves
  // that saving keeps the other lines byte for byte.
  std::string expected = file_before;
  const std::string old_line = "\"Baud rate\",\"300\"\r\n";
  expected.replace(expected.find(old_line), old_line.size(), "\"Baud rate\",\"2400\"\r\n");
  EXPECT_EQ(disk.get("quorvin.def"), expected);
  EXPECT_EQ(waited_row(2, 22), "*** Make these changes permanent (y/n)?");
  EXPECT_EQ(row(21), "===Proceed ...");
  EXPECT_EQ(com1.open_params().baud, 2400);
  EXPECT_TRUE(line_is_open(dev));
}

// What a parameter change of the terminal left on the line goes: the line
// takes the defaults again even when nothing was changed.
TEST_F(DefaultsEditor, EscapeAtTheFirstEntryStillAsksBothQuestionsAndResetsTheLine) {
  s.line.baud = "1200";
  s.line.echo = true;
  build_param_string(s);
  reopen_line(s);
  Settings before = s.settings;
  int opens = com1.opens();
  // Neither answer is y or n: at the first question Return accepts, while at the second "x" does
  // not save.
  edit({kEscapeReply, "\r", "x"});
  // The 19 columns of name and value are followed by 12 blanks, up to the right half at column 32,
  // where the Escape had been echoed.
  EXPECT_EQ(waited_row(1, 5).substr(0, 31), "Baud rate       300" + std::string(12, ' '))
      << "the Escape is wiped";
  EXPECT_EQ(waited_row(1, 22), "*** New values ok (y/n)?");
  EXPECT_EQ(waited_row(2, 22), "*** Make these changes permanent (y/n)?");
  for (int n = 1; n <= kSettingCount; ++n) EXPECT_EQ(value(n), before.entry[n].value) << n;
  EXPECT_EQ(s.line, s.work.line_default);
  EXPECT_EQ(com1.opens(), opens + 1);
  EXPECT_EQ(com1.open_params().baud, 300);
  EXPECT_EQ(disk.get("quorvin.def"), file_before);
}

TEST_F(DefaultsEditor, NToTheFirstQuestionCancelsAnyOtherKeyAccepts) {
  struct Case {
    std::string answer;
    bool cancels;
  };
  const Case cases[] = {{"n", true}, {"N", true}, {"y", false}, {"\r", false}, {"q", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("answer " + c.answer);
    // The cases share one session, so the 600 that an earlier case accepted is put back to 300
    // first.
    value(setting::kBaud) = "300";
    reset_line_settings(s);
    int opens = com1.opens();
    if (c.cancels) {
      // Two groups only: after n the second question must not come, and edit() would report the
      // extra wait.
      edit({"600\r" + kEscapeReply, c.answer});
      EXPECT_EQ(value(setting::kBaud), "300");
      EXPECT_EQ(com1.opens(), opens) << "a cancel does not reopen the line";
      EXPECT_EQ(row(21), "(default routine cancelled)");
      EXPECT_EQ(row(22), "===Proceed ...");
      EXPECT_EQ(row(25).substr(0, 12), " ^PrtSc=prnt");
    } else {
      edit({"600\r" + kEscapeReply, c.answer, "n"});
      EXPECT_EQ(value(setting::kBaud), "600");
      EXPECT_EQ(com1.open_params().baud, 600);
      EXPECT_EQ(row(21), "===Proceed ...");
    }
  }
}

TEST_F(DefaultsEditor, OnlyYToTheSecondQuestionWritesTheFile) {
  struct Case {
    const char* answer;
    const char* margin;
    bool written;
  };
  // Each case has its own margin, so a line that an earlier case saved cannot be mistaken for this
  // one's. Unlike the first question, this one takes any key but y or Y as a no.
  const Case cases[] = {{"y", "41", true},
                        {"Y", "42", true},
                        {"n", "43", false},
                        {"\r", "44", false},
                        {"1", "45", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("answer ") + c.answer);
    edit({enters(14) + c.margin + "\r" + kEscapeReply, "y", c.answer});
    EXPECT_EQ(value(setting::kMarginWidth), c.margin);
    EXPECT_EQ(s.work.margin_width, std::stoi(c.margin));
    std::string line = std::string("\"Margin width\",\"") + c.margin + "\"";
    EXPECT_EQ(disk.get("quorvin.def").find(line) != std::string::npos, c.written);
  }
}

TEST_F(DefaultsEditor, RepliesAreLimitedToFourAndSixteenCharacters) {
  int beeps = sound.beeps();
  // Baud rate keeps four characters and refuses "3" and "4"; Screendump file keeps sixteen and
  // refuses Q and R. These are the two pairs of beeps counted below.
  edit({"120034\r" + enters(14) + "ABCDEFGHIJKLMNOPQR\r" + kEscapeReply, "y", "n"});
  EXPECT_EQ(value(setting::kBaud), "1200");
  EXPECT_EQ(value(setting::kScreendumpFile), "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(sound.beeps(), beeps + 1 + 2 + 2) << "the editor's beep and one per key refused";
}

// The C/R substitute typed in a reply is a carriage return in the value;
// shown, it is a bright M, alone when it leads.
TEST_F(DefaultsEditor, TheCrSubstituteStoresACarriageReturn) {
  // C/R subst. is the last entry, so its Return ends the entering and no Escape is needed before
  // the questions.
  edit({enters(27) + "ATZ}\r" + "}\r", "y", "n"});
  EXPECT_EQ(value(setting::kModemInit), "ATZ\r");
  EXPECT_EQ(value(setting::kCrSubstitute), "\r");
  EXPECT_EQ(s.work.modem_init, "ATZ\r");
  EXPECT_EQ(row(17).substr(31), "Modem init.     ATZM");
  EXPECT_EQ(colours(17, 50), "7/0");
  EXPECT_EQ(colours(17, 51), "15/0") << "the carriage return is a bright M";
  EXPECT_EQ(row(18).substr(31), "C/R subst.      M");
  EXPECT_EQ(colours(18, 48), "15/0");
}

TEST_F(DefaultsEditor, ValuesShowByTheirFirstCharacterAndCutToTheirWidth) {
  // A control code in first place stands for the whole value and shows 64 places higher: Escape,
  // 27, as [ and a return, 13, as M. The rest, such as the @ or ATZ, is not shown. A NUL is the
  // exception and shows as 0.
  value(setting::kPacing) = std::string("\0", 1);
  value(setting::kPrintInit) = "\x1b@";
  value(setting::kModemInit) = "\rATZ";
  value(setting::kParity) = "EVENPARITYEXTRA";                    // 15 characters
  value(setting::kConnectPrompt) = std::string(40, 'C') + "END";  // 43 characters
  value(setting::kCommInit) = "";
  keys.extended(scan::kAltF);
  // The keys come in two groups so that the dialogue also waits at Parity, where the cut value is
  // seen. The last group cancels.
  keys.at_tick(clock.ticks() + 10).type(enters(1));
  keys.at_tick(clock.ticks() + 20).type(kEscapeReply + "n");
  clock.on_wait = [this] {
    // This runs before the current screen is added, so a size of 1 means the second wait.
    if (waits.size() == 1) {
      EXPECT_EQ(cursor_row(dev), 6);
      EXPECT_EQ(cursor_col(dev), 30) << "one column after the 12 columns shown";
    }
    // Stored on every wait, so the size check after the run also shows that the dialogue waited
    // just twice.
    waits.push_back(screen());
  };
  settle(go(Step::LoopTop));
  clock.on_wait = nullptr;
  ASSERT_EQ(waits.size(), 2U);
  EXPECT_EQ(waited_row(0, 6), "Parity          EVENPARITYEX   Redial delay    20");
  EXPECT_EQ(waited_row(0, 7).substr(31), "Connect prompt  " + std::string(30, 'C'));
  EXPECT_EQ(waited_row(0, 17), "Pacing p=       0              Modem init.     M");
  EXPECT_EQ(waited_row(0, 13).substr(31), "Print init.     [");
  EXPECT_EQ(waited_row(0, 16).substr(31), "Comm. init.     ''");
  EXPECT_EQ(colours(17, 17), "7/0") << "a lone NUL shows as a plain 0";
  EXPECT_EQ(colours(17, 48), "15/0");
  EXPECT_EQ(colours(13, 48), "15/0");
}

// A reply of 16 after a value of 16 echoes up to column 80; the values shown
// again leave nothing of it there.
TEST_F(DefaultsEditor, TheEchoOfALongReplyIsGoneWhenTheValuesShowAgain) {
  value(setting::kScreendumpFile) = "ABCDEFGHIJKLMNOP";
  // The old value fills columns 48 to 63 and the reply starts at 65, so its sixteenth character
  // lands in column 80. A shown value is cut to 30 columns and ends at 77 at the latest, so
  // writing the value again would not cover the echo.
  edit({enters(15), "QRSTUVWXYZ012345\r" + kEscapeReply, "y", "n"});
  ASSERT_EQ(waits.size(), 4U);
  // Wait 2 is the first question, when the echo still stands beside the old value.
  EXPECT_EQ(waited_row(2, 5).substr(31), "Screendump file ABCDEFGHIJKLMNOP QRSTUVWXYZ012345");
  EXPECT_EQ(row(5), "Baud rate       300            Screendump file QRSTUVWXYZ012345");
  EXPECT_EQ(screen_char_at(dev, 5, 80), ' ');
  EXPECT_EQ(row(6), "Parity          E              Redial delay    20");
}

TEST_F(DefaultsEditor, ARefusedParameterStringIsEnteredAgain) {
  int beeps = sound.beeps();
  // The fourth group is typed into a second round: 1234 passes both questions and is refused only
  // when the line is opened with it.
  edit({"1234\r" + kEscapeReply, "y", "n", "2400\r" + kEscapeReply, "y", "n"});
  const std::string refused =
      std::string(30, ' ') + "*** Invalid Communication Parameter.  TRY AGAIN.";
  // The refusal starts at column 31, so it shares row 22 with the 20 characters of the entry
  // prompt.
  EXPECT_EQ(waited_row(3, 22), "*** Enter new values" + refused.substr(20));
  EXPECT_EQ(waited_row(3, 5).substr(0, 20), "Baud rate       1234");
  EXPECT_EQ(waited_row(3, 21).substr(0, 7), " Enter ");
  EXPECT_EQ(sound.beeps(), beeps + 2) << "the editor's beep and the refusal's";
  EXPECT_EQ(value(setting::kBaud), "2400");
  EXPECT_EQ(com1.open_params().baud, 2400);
  EXPECT_TRUE(line_is_open(dev));
  EXPECT_EQ(row(21), "===Proceed ...");
  EXPECT_EQ(row(22), "");
}

// The user may give up after a refusal: the values stay as typed, and the
// terminal says that the line is not open.
TEST_F(DefaultsEditor, CancellingAfterARefusalLeavesTheLineClosed) {
  // The file is written although the line then refuses 1234, so saving does not depend on a
  // successful open. The n in the second round drops only what that round typed, and 1234 stays.
  edit({"1234\r" + kEscapeReply, "y", "y", kEscapeReply, "n"});
  EXPECT_EQ(value(setting::kBaud), "1234");
  EXPECT_NE(disk.get("quorvin.def").find("\"Baud rate\",\"1234\""), std::string::npos);
  EXPECT_FALSE(line_is_open(dev));
  EXPECT_EQ(row(21), "(default routine cancelled)");
  keys.type("a");
  settle(go(Step::LoopTop));
  EXPECT_NE(screen().find("<<LINE NOT OPEN>>"), std::string::npos);
}

TEST_F(DefaultsEditor, AQuoteInAValueIsSavedSoThatTheFileReadsBack) {
  // In the file each value stands between double quotes, so one inside the value would break the
  // line when it is read. It is kept as an apostrophe, and this entry is also stored in capitals.
  edit({enters(17) + "say \"hi\"\r" + kEscapeReply, "y", "y"});
  EXPECT_EQ(value(setting::kConnectPrompt), "SAY 'HI'");
  EXPECT_EQ(row(7).substr(31), "Connect prompt  SAY 'HI'") << "the screen shows what was kept";
  // A second rig reads the saved file as a new run of the program would, and every entry has to
  // come back equal.
  test::ProgramRig other;
  other.disk.put("quorvin.def", disk.get("quorvin.def"));
  ASSERT_EQ(load_settings(other.s), LoadResult::Loaded);
  for (int n = 1; n <= kSettingCount; ++n)
    EXPECT_EQ(other.s.settings.entry[n].value, value(n)) << n;
}

TEST_F(DefaultsEditor, ACaptureGoesOnAfterTheFileIsWritten) {
  // The capture is set up by hand as a running one: the flag, the name and the open channel. The
  // dialogue needs that channel for the defaults file and has to give it back.
  s.capture.active = true;
  s.capture.file_name = "B:CAPTURE.TXT";
  file_open(dev, kCaptureChannel, s.capture.file_name, FileMode::Append);
  file_write(dev, kCaptureChannel, "before ");
  edit({kEscapeReply, "y", "y"});
  com1.deliver("after");
  Next next = settle(go(Step::LoopTop));
  EXPECT_EQ(next.step, Step::Idle);
  file_close(dev, kCaptureChannel);
  // There is one end mark, at the very end. None is left between the two parts, so the reopened
  // capture goes on over the mark written when its channel was borrowed.
  EXPECT_EQ(disk.get("CAPTURE.TXT"), "before after\x1a");
}

// A full disk while the file is written: the user is told, the file stays as
// it was, and the changes still hold for the run, the line reopened with them
// and a running capture going on.
TEST_F(DefaultsEditor, AFailedSaveKeepsTheChangesForTheRunAndTheCaptureGoesOn) {
  s.capture.active = true;
  s.capture.file_name = "B:CAPTURE.TXT";
  file_open(dev, kCaptureChannel, s.capture.file_name, FileMode::Append);
  file_write(dev, kCaptureChannel, "before ");
  // The capture's end mark, written as the editor borrows its channel, still
  // fits; the defaults file does not.
  disk.fail_after_bytes(1, fail::kDiskFull);
  Next next = edit({"2400\r" + kEscapeReply, "y", "y"});
  // The disk has room again from here on, so the capture can store what comes next.
  disk.clear_faults();
  EXPECT_EQ(next.step, Step::Idle);
  EXPECT_NE(screen().find("===DISK IS FULL==="), std::string::npos);
  // The old file must survive whole although writing the new one had already begun to fail.
  EXPECT_EQ(disk.get("quorvin.def"), file_before);
  EXPECT_EQ(value(setting::kBaud), "2400");
  EXPECT_TRUE(line_is_open(dev));
  EXPECT_EQ(com1.open_params().baud, 2400);
  com1.deliver("after");
  settle(go(Step::LoopTop));
  EXPECT_TRUE(s.capture.active);
  file_close(dev, kCaptureChannel);
  EXPECT_EQ(disk.get("CAPTURE.TXT"), "before after\x1a");
}

}  // namespace
}  // namespace qv
