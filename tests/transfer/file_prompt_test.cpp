/*
 * Types replies into the file prompt and checks what they leave behind: the rows on the screen,
 * the open channel, the remembered replies and the transmit or capture settings. Most tests queue
 * all the keys first and then call `prompt_file_reply`, which keeps asking until it can return
 * true for an accepted reply or false for a cancel, so the queue must hold enough keys to reach
 * one of the two. The option parser and the drive space line are also called directly. Within a
 * test the state `s` and the screen carry over from call to call, which is why loops clear or
 * reset them.
 */
#include "transfer/file_prompt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "core/channels.h"
#include "devices/scan_codes.h"
#include "transfer/transfer_rig.h"

namespace qv {
namespace {

using FilePrompt = test::TransferTest;

TEST_F(FilePrompt, ReceiveWithAListingFirstGoldenScreen) {
  std::string b = disk.add_drive('B');
  for (const char* name : {"notes.txt", "LOG.TXT", "prog.com", "README", "a.b"})
    put_in(b, name, "x");
  // The first Enter sends the "?", after which the prompt comes back below the listing; the second
  // accepts the name. The listing is sorted without regard to case, and names with an extension
  // are padded to eight characters before the dot.
  press(scan::kAltR, "?\rlog.txt\r");
  EXPECT_EQ(screen(), R"(
===RECEIVE A FILE===
B: drive avail. space =  362496
   specification:?

B: drive avail. space =  362496
a       .b   LOG     .TXT notes   .txt prog    .com README

   specification:log.txt
===========================














► Receiving B:LOG.TXT  (ALT-R to Terminate)
)");
  EXPECT_TRUE(s.capture.active);
  EXPECT_EQ(s.capture.file_name, "B:LOG.TXT");
  EXPECT_TRUE(file_is_open(dev, kCaptureChannel));
}

TEST_F(FilePrompt, EnterOrBackspaceFirstCancelsAtOnce) {
  // With nothing typed yet, Enter and Backspace both cancel, with one beep and no file opened.
  // Backspace has this meaning only as the first key; later it rubs out a character.
  for (const char* first : {"\r", "\x08"}) {
    SCOPED_TRACE(first[0] == '\r' ? "Enter" : "Backspace");
    fresh_screen();
    sound.sounds.clear();
    keys.type(first);
    EXPECT_FALSE(prompt_file_reply(s, FileCommand::View));
    EXPECT_EQ(rows(1, 3), "   specification:\n===CANCELLED===\n\n");
    EXPECT_EQ(sound.beeps(), 1);
    EXPECT_EQ(s.file_prompt.file_reply, "");
    EXPECT_FALSE(file_is_open(dev, kTransmitChannel));
  }
}

TEST_F(FilePrompt, OtherExtendedFirstKeysBeepAndFunctionKeysType) {
  disk.put("FK.TXT", "x");
  s.function_keys.keys[23] = "fk";  // Shift-F3
  // The Up key is refused with the one beep expected below, and the prompt goes on waiting.
  // Shift-F3 then supplies "fk" as if typed, and the rest of the name follows it.
  keys.extended(scan::kUp).extended(scan::kShiftF3).type(".txt\r");
  ASSERT_TRUE(prompt_file_reply(s, FileCommand::View));
  EXPECT_EQ(row(1), "   specification:fk.txt");
  EXPECT_EQ(s.file_prompt.view_file_name, "B:FK.TXT");
  EXPECT_EQ(sound.beeps(), 1);
}

// Every function key types its string, the first and the tenth of each group.
TEST_F(FilePrompt, EachFunctionKeyFromF1ToF10TypesItsString) {
  struct Case {
    int scan;
    int key;
  };
  // The index is ten times the group plus the key's number, with the groups in the order plain,
  // Alt, Shift, Ctrl: Alt-F10 is 10 + 10 = 20 and Ctrl-F1 is 30 + 1 = 31.
  const Case cases[] = {{scan::kF1, 1},      {scan::kF10, 10},     {scan::kAltF1, 11},
                        {scan::kAltF10, 20}, {scan::kShiftF1, 21}, {scan::kShiftF10, 30},
                        {scan::kCtrlF1, 31}, {scan::kCtrlF10, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    std::string name = "k" + std::to_string(c.key);
    s.function_keys.keys[static_cast<size_t>(c.key)] = name;
    disk.put("K" + std::to_string(c.key) + ".TXT", "x");
    keys.extended(c.scan).type(".txt\r");
    ASSERT_TRUE(prompt_file_reply(s, FileCommand::View));
    EXPECT_EQ(s.file_prompt.view_file_name, "B:K" + std::to_string(c.key) + ".TXT");
    // An accepted View leaves its file open on this channel, so it is closed before the next case
    // opens another.
    file_close(dev, kTransmitChannel);
  }
  EXPECT_EQ(sound.beeps(), 0);
}

TEST_F(FilePrompt, TheReceiveOptionXSetsXmodemAndIsRemembered) {
  // Seven data bits and active strips are both at odds with XMODEM, so the prompt reports two
  // changes, with two beeps in all.
  s.line.data_bits = "7";
  s.line.strip_count = 2;
  keys.type("notes.txt=x\r");
  ASSERT_TRUE(prompt_file_reply(s, FileCommand::Receive));
  EXPECT_TRUE(s.capture.xmodem);
  EXPECT_EQ(s.capture.file_name, "B:NOTES.TXT");
  EXPECT_EQ(s.file_prompt.last_receive, "B:NOTES.TXT=X");
  EXPECT_EQ(s.line.strip_count, 0);
  EXPECT_EQ(rows(2, 4),
            "***Automatically converting to 8 databits for XMODEM***\n"
            "*** Stripping disabled for XMODEM ***\n"
            "=============================\n");
  EXPECT_EQ(sound.beeps(), 2);
}

TEST_F(FilePrompt, AnXmodemReceiptReplacesTheFile) {
  disk.put("OLD.BIN", "old contents");
  keys.type("old.bin=X\r");
  ASSERT_TRUE(prompt_file_reply(s, FileCommand::Receive));
  record_put(dev, kCaptureChannel, 1, "new");
  file_close(dev, kCaptureChannel);
  // A record is 128 bytes: the 3 of "new" are followed by 125 zero bytes, and nothing of the old
  // contents is left.
  EXPECT_EQ(disk.get("OLD.BIN"), "new" + std::string(125, '\0'));
}

struct OptionCase {
  FileCommand command;
  const char* option;
  TransmitMode mode;
  bool xmodem_receive;
  const char* pace_text;
  double pace_value;
};

TEST_F(FilePrompt, OptionsAfterTheEqualsSign) {
  // P takes the rest of the option as its pace text, and the value is 0 when that text is no
  // number: "P.5" gives 0.5, "P>" gives 0. X depends on the command: Transmit changes the mode,
  // Receive sets the capture flag and leaves the mode alone, View and Delete ignore it. An unknown
  // letter or a longer string such as "BX" changes nothing.
  const OptionCase cases[] = {
      {FileCommand::Transmit, "P", TransmitMode::Paced, false, "", 0},
      {FileCommand::Transmit, "P2", TransmitMode::Paced, false, "2", 2},
      {FileCommand::Transmit, "P>", TransmitMode::Paced, false, ">", 0},
      {FileCommand::Transmit, "P.5", TransmitMode::Paced, false, ".5", 0.5},
      {FileCommand::View, "P1", TransmitMode::Paced, false, "1", 1},
      {FileCommand::Transmit, "B", TransmitMode::Binary, false, "", 0},
      {FileCommand::Receive, "B", TransmitMode::Binary, false, "", 0},
      {FileCommand::Transmit, "X", TransmitMode::Xmodem, false, "", 0},
      {FileCommand::Receive, "X", TransmitMode::Plain, true, "", 0},
      {FileCommand::View, "X", TransmitMode::Plain, false, "", 0},
      {FileCommand::Delete, "X", TransmitMode::Plain, false, "", 0},
      {FileCommand::Transmit, "Q", TransmitMode::Plain, false, "", 0},
      {FileCommand::Transmit, "BX", TransmitMode::Plain, false, "", 0},
      {FileCommand::Transmit, "", TransmitMode::Plain, false, "", 0},
  };
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(c.option);
    // Start each case from neutral values, so that a setting left by the case before can't pass
    // for a result of this one.
    s.transmit.mode = TransmitMode::Plain;
    s.capture.xmodem = false;
    s.transmit.pace_text.clear();
    s.transmit.pace_value = 0;
    apply_file_option(s, c.command, c.option);
    EXPECT_EQ(s.transmit.mode, c.mode);
    EXPECT_EQ(s.capture.xmodem, c.xmodem_receive);
    EXPECT_EQ(s.transmit.pace_text, c.pace_text);
    EXPECT_DOUBLE_EQ(s.transmit.pace_value, c.pace_value);
  }
}

TEST_F(FilePrompt, ABlankRecallsTheCommandsLastReply) {
  disk.put("NOTES.TXT", "x");
  disk.put("OTHER.TXT", "x");
  s.file_prompt.last_transmit = "B:NOTES.TXT=P>";
  keys.type(" \r");
  ASSERT_TRUE(prompt_file_reply(s, FileCommand::Transmit));
  EXPECT_EQ(row(1), "   specification:B:NOTES.TXT=P>");
  EXPECT_EQ(s.transmit.mode, TransmitMode::Paced);
  EXPECT_EQ(s.transmit.pace_text, ">");
  // Delete recalls the name of the previous prompt, without its option.
  s.file_prompt.last_transmit = "B:OTHER.TXT";
  keys.type(" \r");
  ASSERT_TRUE(prompt_file_reply(s, FileCommand::Delete));
  // Row 3, because the first prompt and the line drawn under it took rows 1 and 2. NOTES.TXT and
  // not OTHER.TXT shows that Delete doesn't read `last_transmit`.
  EXPECT_EQ(row(3), "   specification:B:NOTES.TXT");
}

TEST_F(FilePrompt, TheDefaultPacingOptionIsOfferedOnce) {
  disk.put("NAME", "x");
  s.line.pacing_option = "=P>";
  // The first Enter ends a reply without an option, so "=P>" is added with a beep and the prompt
  // waits; the second Enter accepts the whole.
  keys.type("name\r\r");
  ASSERT_TRUE(prompt_file_reply(s, FileCommand::Transmit));
  EXPECT_EQ(rows(1, 2), "   specification:B:NAME=P>\n========================\n");
  EXPECT_EQ(s.transmit.mode, TransmitMode::Paced);
  EXPECT_EQ(s.file_prompt.last_transmit, "B:NAME=P>");
  EXPECT_EQ(sound.beeps(), 1);
  // The option rubbed out: the reply is taken as it is, without a new offer.
  fresh_screen();
  s.transmit.mode = TransmitMode::Plain;
  // Three Backspaces remove exactly the three characters of "=P>", leaving B:NAME for the last
  // Enter.
  keys.type("name\r\x08\x08\x08\r");
  ASSERT_TRUE(prompt_file_reply(s, FileCommand::Transmit));
  EXPECT_EQ(s.transmit.mode, TransmitMode::Plain);
  EXPECT_EQ(s.file_prompt.last_transmit, "B:NAME");
  // The same length as under B:NAME=P> above: the line is measured by the file name, not by the
  // option.
  EXPECT_EQ(row(2), "========================");
}

// A reply too long for the prompt's row has wrapped onto the next one: the
// offer is written over it from the prompt's own place, not a row too low.
// (No name is that long; the open then fails, and Enter cancels.)
TEST_F(FilePrompt, TheOfferOfALongReplyTakesThePromptsRow) {
  s.line.pacing_option = "=P>";
  for (int prompt_row : {1, 24}) {
    SCOPED_TRACE(prompt_row);
    fresh_screen();
    screen_locate(dev, prompt_row, 1);
    // Three Enters: one brings the offer, one accepts it and makes the open fail, and one cancels
    // the prompt that follows.
    keys.type(std::string(70, 'a') + "\r\r\r");
    EXPECT_FALSE(prompt_file_reply(s, FileCommand::Transmit));
    // Starting at row 24 the output scrolls, so the prompt is found by the error message two rows
    // below it. The bound stops the search when the message never appears, and the comparison then
    // fails.
    int top = 1;  // the row the prompt has scrolled to
    while (top < 22 && row(top + 2) != "*** Not a valid file name. Try again.") ++top;
    // The prompt text takes 17 columns and "B:" 2, which leaves 61 of the 80 for the name; the
    // other 9 of the 70 letters wrap, followed by the offer.
    EXPECT_EQ(rows(top, top + 2), "   specification:B:" + std::string(61, 'A') + "\n" +
                                      std::string(9, 'A') + "=P>\n" +
                                      "*** Not a valid file name. Try again.\n");
  }
}

TEST_F(FilePrompt, AFailedOpenSaysWhyAndAsksAgain) {
  struct Case {
    const char* reply;
    int injected;  // an open failure the disk gives, 0: none
    const char* lines;
  };
  const Case cases[] = {
      {"missing.txt", 0, "*** File not found. Try again.\n"},
      {"bad name", 0, "*** Not a valid file name. Try again.\n"},
      {"q:x.txt", 0, "*** Check disk drive. Try again.\n"},
      {"x.txt", 67, "*** Either too many files, or\n*** Not a valid file name. Try again.\n"},
      {"x.txt", 70, "*** Disk is write protected. Try again.\n"},
      {"x.txt", 72, "*** Disk media error. Try again.\n"},
  };
  // X.TXT exists, so in the cases that use it the injected failure is the only reason for the open
  // to fail.
  disk.put("X.TXT", "x");
  disk.add_missing_drive('Q');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    fresh_screen();
    if (c.injected) disk.fail_next_open(c.injected);
    keys.type(c.reply).enter().enter();
    EXPECT_FALSE(prompt_file_reply(s, FileCommand::View));
    std::string lines = c.lines;
    // The reply is on row 1 and n message lines fill rows 2 to n + 1, so the new prompt is on row
    // n + 2. The two-line message puts it on row 4.
    int after = 2 + static_cast<int>(std::count(lines.begin(), lines.end(), '\n'));
    EXPECT_EQ(rows(2, after - 1), lines);
    EXPECT_EQ(rows(after, after + 1), "   specification:\n===CANCELLED===\n");
  }
}

TEST_F(FilePrompt, ACancelAfterAFailedOpenGivesTheChannelBackToPrintout) {
  s.printout.on = true;
  file_open(dev, kPrintChannel, "LPT1:", FileMode::Output);
  keys.type("missing.txt\r\r");
  EXPECT_FALSE(prompt_file_reply(s, FileCommand::View));
  EXPECT_TRUE(file_is_open(dev, kPrintChannel));
  // An open channel alone would not prove much; the text must also arrive at the printer.
  file_write(dev, kPrintChannel, "still printing");
  EXPECT_NE(printer.output().find("still printing"), std::string::npos);
}

TEST_F(FilePrompt, ListingPatterns) {
  std::string a = disk.add_drive('A');
  std::string b = disk.add_drive('B');
  put_in(a, "ONE.TXT", "x");
  for (const char* name : {"C", "CAT.TXT", "DOG.DOC"}) put_in(b, name, "x");
  struct Case {
    const char* reply;
    const char* drive_line;
    const char* listing;
  };
  // "?" alone lists everything on the default drive, and a drive letter after it moves the listing
  // there. A blank before a pattern is skipped, but "? " with nothing more finds no file. "?c"
  // matches the whole name, so CAT.TXT is left out.
  const Case cases[] = {
      {"?", "B: drive avail. space =  362496", "C            CAT     .TXT DOG     .DOC"},
      {"?a:", "A: drive avail. space =  362496", "ONE     .TXT"},
      {"?*.txt", "B: drive avail. space =  362496", "CAT     .TXT"},
      {"? *.doc", "B: drive avail. space =  362496", "DOG     .DOC"},
      {"?c", "B: drive avail. space =  362496", "C"},
      {"? ", "B: drive avail. space =  362496", "*** File(s) not found. Try again."},
      {"?*.xyz", "B: drive avail. space =  362496", "*** File(s) not found. Try again."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    fresh_screen();
    keys.type(c.reply).enter().enter();
    EXPECT_FALSE(prompt_file_reply(s, FileCommand::Delete));
    EXPECT_EQ(row(2), "");
    EXPECT_EQ(row(3), c.drive_line);
    EXPECT_EQ(row(4), c.listing);
    // True unless the expected text starts with "***". A listing is followed by an empty row,
    // which puts the prompt on row 6; after the error message it comes directly, on row 5.
    bool found = std::string(c.listing).rfind("***", 0) != 0;
    EXPECT_EQ(row(found ? 6 : 5), "   specification:");
  }
}

TEST_F(FilePrompt, DriveSpace) {
  struct Case {
    const char* drive;
    // Needs 64 bits: the last case, 512 * 1000000000, is far beyond a 32-bit integer.
    int64_t free;
    const char* line;
  };
  // Seven digits are the limit for a plain number. 9999872 is shown whole, while 512 * 19532 =
  // 10000384 has eight and is rounded to 1.000038E+07. The drive letter is shown in the case it
  // was given.
  const Case cases[] = {
      {"B:", 0, "B: drive avail. space =  0"},
      {"a:", 9999872, "a: drive avail. space =  9999872"},
      {"D:", 10485760, "D: drive avail. space =  1.048576E+07"},
      {"C:", 512 * 19532, "C: drive avail. space =  1.000038E+07"},
      {"B:", int64_t{512} * 1000000000, "B: drive avail. space =  5.12E+11"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    fresh_screen();
    disk.set_free_bytes(c.free);
    show_drive_space(s, c.drive);
    EXPECT_EQ(row(1), c.line);
    // The line ends with a line break, so whatever is printed next starts on a row of its own.
    EXPECT_EQ(cursor_row(dev), 2);
  }
  // The field has a blank on each side, and the exponent form drops trailing zeros, giving 1E+07.
  EXPECT_EQ(single_number_field(10000000), " 1E+07 ");
  EXPECT_EQ(single_number_field(362496), " 362496 ");
}

TEST_F(FilePrompt, ADriveThatIsNotReady) {
  disk.add_missing_drive('B');
  show_drive_space(s, "B:");
  EXPECT_EQ(rows(1, 2), "DISK NOT READY!\n\n");
  // The probe renames nothing, even when a file "1" is there.
  fresh_screen();
  std::string a = disk.add_drive('A');
  put_in(a, "1", "one");
  show_drive_space(s, "A:");
  EXPECT_EQ(row(1), "A: drive avail. space =  362496");
  // Opening the file under its old name shows that it is still there after the probe.
  std::ifstream one(a + "/1");
  EXPECT_TRUE(one.good());
}

}  // namespace
}  // namespace qv
