#include "dialing/dialer.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "core/channels.h"
#include "dialing/directory_rig.h"

namespace qv {
namespace {

std::string blanks(size_t n) { return std::string(n, ' '); }

// The rig supplies the simulated devices and the session state s. Entry 5 differs from a free
// entry in name, number, speed, parity, data bits, echo, stripping and pacing, so a setting that
// is not carried over to the line shows up. Messages stay at the free entry's N.
class Dialing : public ::testing::Test, public test::DirectoryRig {
 protected:
  void SetUp() override {
    start_terminal();
    fresh_file();
    put_header(kPlusPrefixRecord, "9,");
    put_header(kMinusPrefixRecord, "1-");
    DirectoryRecord r = empty_entry();
    r.name = left_field("Local BBS", kNameWidth);
    set_number(r, "555-1234");
    r.speed = "1200";
    r.parity = 'N';
    r.data_bits = '8';
    r.echo = 'Y';
    r.strip_count = 2;
    // Two groups of code/replacement, filled up with slashes to the 26 characters of the field: 13
    // is deleted, since its replacement is 0, and 10 becomes 42, the asterisk.
    r.strips = "013/000/010/042///////////";
    r.pacing = ">  ";
    // The length counts the characters of the pacing text in use, here just the ">", while the
    // field itself is blank-filled to three.
    r.pacing_length = 1;
    put_entry(5, r);
    // What the start-up sent and sounded is dropped, so the tests count from the moment they open
    // the directory.
    com1.clear_sent();
    sound.sounds.clear();
  }
  // The entry's record with one field changed.
  template <class Change>
  void change_entry(int n, Change change) {
    // Reads the record back from the file, so the fields that the change leaves alone keep their
    // stored values.
    DirectoryRecord r = entry(n);
    change(r);
    put_entry(n, r);
  }
  void set_time(int hour, int minute, int second) {
    std::tm t{};
    // std::tm counts years from 1900 and months from 0.
    t.tm_year = 126;
    t.tm_mon = 11;
    t.tm_mday = 22;
    t.tm_hour = hour;
    t.tm_min = minute;
    // Together with the shift below, tm_sec may fall below 0: asking for second 10 when the clock
    // has run 15 seconds gives -5. The start time is therefore handed over unnormalised.
    t.tm_sec = second;
    // The clock's start is shifted so that it reads this time now.
    t.tm_sec -= static_cast<int>(clock.now_us() / 1000000);
    clock.set_local_start(t);
  }
};

// ---- Dialing an entry ----------------------------------------------------------

TEST_F(Dialing, AnEntryBringsItsSettingsAndIsDialled) {
  set_time(9, 30, 15);
  std::string sent_at;
  // Notes the clock at the moment of sending, because typing takes simulated time; the call's
  // start is compared with this and not with the time set above.
  com1.on_send([&](std::string_view) { sent_at = clock_time(dev); });
  int opens = com1.opens();
  session({"5\r"});
  EXPECT_EQ(sent_at.substr(0, 5), "09:30") << "the clock ran while the keys were typed";
  EXPECT_EQ(com1.sent(), "ATDT555-1234\r");
  EXPECT_EQ(com1.opens(), opens + 1);
  // Speed, parity and data bits come from the entry's changed fields, while the stop bit is the
  // one empty_entry() supplies.
  EXPECT_EQ(s.line.param_string, "COM1:1200,N,8,1,CS,DS");
  EXPECT_EQ(com1.open_params().baud, 1200);
  EXPECT_TRUE(s.line.echo);
  EXPECT_FALSE(s.line.messages);
  ASSERT_EQ(s.line.strip_count, 2);
  // A StripPair holds the code and its replacement text; an empty text stands for deletion.
  EXPECT_EQ(s.line.strips[0], (StripPair{13, ""}));
  EXPECT_EQ(s.line.strips[1], (StripPair{10, "*"}));
  EXPECT_EQ(s.line.pacing_option, "=P>");
  EXPECT_EQ(s.dialing.last_number, "555-1234");
  EXPECT_EQ(s.dialing.last_name, left_field("Local BBS", 24));
  EXPECT_EQ(s.dialing.call_start, sent_at) << "the time the dial string went out";
  EXPECT_EQ(rows(1, 2), "===DIALING Local BBS\n\n");
  EXPECT_EQ(row(25).substr(0, 13), " ^PrtSc=prnt ");
  EXPECT_FALSE(file_is_open(dev, kDirectoryChannel));
  EXPECT_FALSE(s.dialing.directory_open);
}

// One dialling case, used for entry numbers as well as for numbers typed by hand. The expected
// text includes the modem command in front and the closing carriage return.
struct PrefixCase {
  const char* typed;
  const char* sent;
};

// "+" puts the "+" prefix in front, "-" the "-" prefix, both the "-" prefix
// before the "+" prefix; redial sends the same again.
TEST_F(Dialing, TheLongDistancePrefixes) {
  // The prefixes are joined to the number as stored, so "9," and "555-1234" give "9,555-1234".
  // With both signs the order is "1-", then "9,". The last case shows that a leading zero does not
  // matter: "05" is entry 5.
  const PrefixCase cases[] = {{"+5", "ATDT9,555-1234\r"},
                              {"-5", "ATDT1-555-1234\r"},
                              {"+-5", "ATDT1-9,555-1234\r"},
                              {"05", "ATDT555-1234\r"}};
  for (const PrefixCase& c : cases) {
    com1.clear_sent();
    session({std::string(c.typed) + "\r"});
    EXPECT_EQ(com1.sent(), c.sent) << c.typed;
  }
  com1.clear_sent();
  // The space is held back until 100 ticks after the redial key. The number last dialled came from
  // "05", without a sign, so no prefix is expected here.
  keys.extended(16).at_tick(clock.ticks() + 100).type(" ").now();
  settle(go(Step::LoopTop));
  EXPECT_EQ(com1.sent(), "ATDT555-1234\r\r\r") << "the redial sends the last number";
}

TEST_F(Dialing, AFreeEntryDialsLikeAnyOther) {
  session({"60\r"});
  // The placeholder number of a free entry is sent as it stands; nothing rejects an unused entry.
  EXPECT_EQ(com1.sent(), "ATDT- --- --- ----\r");
  EXPECT_EQ(s.line.param_string, "COM1:300,E,7,1,CS,DS");
  EXPECT_EQ(s.line.strip_count, 0);
  EXPECT_EQ(s.line.pacing_option, "");
  EXPECT_EQ(s.dialing.last_name, std::string(24, '-'));
}

// Past the end of a file cut short the entries are free ones, and dial as
// free entries do.
TEST_F(Dialing, AnEntryPastTheEndOfAFileCutShortDialsAsAFreeEntry) {
  disk.put("quorvin.dir", file().substr(0, 128 * entry_record(10)));
  session({"12\r"});
  EXPECT_EQ(com1.sent(), "ATDT- --- --- ----\r");
  EXPECT_EQ(s.line.param_string, "COM1:300,E,7,1,CS,DS");
  EXPECT_EQ(screen().find("Invalid"), std::string::npos);
}

TEST_F(Dialing, AStoredThreeDigitSpeedLosesItsBlank) {
  // The speed field is four characters wide, so 300 is stored with a blank in front, which must
  // not reach the parameter string.
  change_entry(5, [](DirectoryRecord& r) { r.speed = " 300"; });
  session({"5\r"});
  EXPECT_EQ(s.line.baud, "300");
  EXPECT_EQ(s.line.param_string, "COM1:300,N,8,1,CS,DS");
}

// A code past 255 counts as 0; a replacement of 0 deletes.
TEST_F(Dialing, StripCodesPast255CountAsNul) {
  // In the first group 999 is the code and turns into 0; in the second it is the replacement,
  // turns into 0 and so deletes code 65.
  change_entry(5, [](DirectoryRecord& r) { r.strips = "999/000/065/999///////////"; });
  session({"5\r"});
  EXPECT_EQ(s.line.strips[0], (StripPair{0, ""}));
  EXPECT_EQ(s.line.strips[1], (StripPair{65, ""}));
}

// Refused parameters: the message on row 20 with the number as typed without
// its signs, then the revise prompt on the page still shown; the line stays
// closed and only the four parameters are the entry's.
TEST_F(Dialing, RefusedParametersComeBackToTheRevisePrompt) {
  change_entry(5, [](DirectoryRecord& r) { r.speed = "1201"; });
  // A marker value: if the failed attempt stored its number, this text would be gone.
  s.dialing.last_number = "earlier";
  LineSettings before = s.line;
  // The first X answers the revise prompt and returns to the dialing prompt, the second leaves the
  // directory. Shot 1 is thus the screen right after the refusal.
  session({"+5\r", "X\r", "X\r"});
  ASSERT_EQ(shots.size(), 3u);
  EXPECT_EQ(shot_rows(1, 19, 25),
            "15-------------------------  - --- --- ----    300-E-7-1    N    N    N     N\n"
            "*** Invalid parameters for entry #5\n"
            "Revise/add entry #:       | or...     Enter:  M to change modem command\n" +
                blanks(42) + "+ / - to change long distance #s\n" + blanks(46) +
                "C to clear directory entries\n" + blanks(46) + "X to exit to dialing prompt\n\n");
  EXPECT_EQ(sound.beeps(), 2) << "the opening's and the failure's";
  EXPECT_EQ(com1.sent(), "");
  EXPECT_FALSE(line_is_open(dev));
  EXPECT_EQ(s.line.baud, "1201");
  EXPECT_EQ(s.line.parity, "N");
  EXPECT_EQ(s.line.echo, before.echo);
  EXPECT_EQ(s.line.strip_count, before.strip_count);
  EXPECT_EQ(s.line.pacing_option, before.pacing_option);
  EXPECT_EQ(s.dialing.last_number, "earlier");
  // No dial string went out, so no call start was noted.
  EXPECT_EQ(s.dialing.call_start, "--");
  EXPECT_EQ(row(1), "===Proceed ...") << "the directory was still open to leave by X";
  EXPECT_FALSE(file_is_open(dev, kDirectoryChannel));
}

// A negative strip code: the line is open with the entry's parameters, echo,
// messages and the strip count are the entry's, the groups before the bad
// one are in force, the rest as it was.
TEST_F(Dialing, ANegativeStripCodeComesBackToTheRevisePrompt) {
  // The first group, 10 to 42, is valid; the second has the code -13. The line has been opened by
  // the time the groups are read, which is why it stays open here, unlike after refused
  // parameters.
  change_entry(5, [](DirectoryRecord& r) { r.strips = "010/042/-13/000///////////"; });
  // A marker: pacing is set after stripping, so a stop at the bad group must leave this value in
  // place.
  s.line.pacing_option = "=Px";
  session({"-5\r", "X\r", "X\r"});
  EXPECT_EQ(shot_rows(1, 20, 20), "*** Invalid stripping for entry #5\n");
  EXPECT_EQ(shot_rows(1, 21, 21).substr(0, 19), "Revise/add entry #:");
  EXPECT_TRUE(line_is_open(dev));
  EXPECT_EQ(com1.open_params().baud, 1200);
  EXPECT_TRUE(s.line.echo);
  // The count is taken over before the groups are converted, so it says 2 although just the first
  // pair was replaced.
  EXPECT_EQ(s.line.strip_count, 2);
  EXPECT_EQ(s.line.strips[0], (StripPair{10, "*"}));
  EXPECT_EQ(s.line.pacing_option, "=Px");
  EXPECT_EQ(s.dialing.last_number, "");
  EXPECT_EQ(com1.sent(), "");
}

// Other failures of the entry's line take the general route: line noise
// shows the empty alert and the terminal goes on, the directory let go and
// the capture given its channel back.
TEST_F(Dialing, OtherLineFailuresLeaveTheDirectory) {
  s.capture.active = true;
  s.capture.file_name = "CAP.TXT";
  com1.set_open_failure(fail::kDeviceIo);
  Next next = session({"5\r"});
  com1.set_open_failure(0);
  EXPECT_EQ(next.step, Step::Idle);
  EXPECT_EQ(row(21).substr(0, 26), "Dial entry #:5<<>>        ") << "the alert at the cursor";
  EXPECT_FALSE(line_is_open(dev));
  EXPECT_FALSE(s.dialing.directory_open);
  ASSERT_TRUE(file_is_open(dev, kCaptureChannel));
  file_write(dev, kCaptureChannel, "more");
  file_close(dev, kCaptureChannel);
  EXPECT_EQ(disk.get("CAP.TXT"), "more\x1a");
}

// Once the terminal runs, a port that is not there leaves the line closed
// and the session going, the directory left.
TEST_F(Dialing, AnEntryOnAPortThatIsNotThereLeavesTheLineClosed) {
  s.work.comm_port = "COM2:";
  Next next = session({"5\r"});
  EXPECT_EQ(next.step, Step::Idle);
  EXPECT_NE(screen().find("<<LINE NOT OPEN>>"), std::string::npos);
  EXPECT_FALSE(line_is_open(dev));
  EXPECT_FALSE(s.dialing.directory_open);
}

// ---- Manual dialing --------------------------------------------------------------

TEST_F(Dialing, ManualDialingWithAndWithoutASign) {
  // A sign counts as a prefix only in front: the plus inside "555+1234" is sent as part of the
  // number.
  const PrefixCase cases[] = {{"+555-1234", "ATDT9,555-1234\r"},
                              {"-555-1234", "ATDT1-555-1234\r"},
                              {"555+1234", "ATDT555+1234\r"}};
  for (const PrefixCase& c : cases) {
    session({"5\r"});  // an entry's settings and name first
    com1.clear_sent();
    session({"m\r", std::string(c.typed) + "\r"});
    EXPECT_EQ(com1.sent(), c.sent) << c.typed;
    EXPECT_EQ(s.dialing.last_name, "");
    EXPECT_EQ(s.line, s.work.line_default) << "the default line settings";
    // Shot 1 is taken before the number is typed; the rows checked next are the final screen,
    // where the number stands as typed, sign included, without the prefix that was sent.
    EXPECT_EQ(shot_rows(1, 1, 1), "===DIAL PHONE #:\n");
    EXPECT_EQ(rows(1, 3), "===DIAL PHONE #:" + std::string(c.typed) + "\n\n\n");
    EXPECT_EQ(cursor_row(dev), 2);
    EXPECT_EQ(row(25).substr(0, 13), " ^PrtSc=prnt ");
  }
}

TEST_F(Dialing, AnEmptyManualNumberCancels) {
  // Dialling entry 5 first gives the line settings, last number and last name values that the
  // cancelled prompt could disturb.
  session({"5\r"});
  com1.clear_sent();
  LineSettings before = s.line;
  session({"M\r", "\r"});
  EXPECT_EQ(rows(1, 3), "===DIAL PHONE #:(cancelled)\n===Proceed ...\n\n");
  EXPECT_EQ(com1.sent(), "");
  EXPECT_EQ(s.line, before);
  EXPECT_EQ(s.dialing.last_number, "555-1234");
  EXPECT_EQ(s.dialing.last_name, "") << "the name goes whatever the answer";
  EXPECT_TRUE(dev.screen.cursor_visible);
}

// ---- The call timer ----------------------------------------------------------------

const char* const kTimerBox = R"(╒══════════════════════════════════════╕
│  Elapsed time this call =  5  min    │
└══════════════════════════════════════┘
)";

// Elapsed time is the difference of the hour and minute values, with a day added when it is
// negative: 0:03 is minute 3, 23:58 is minute 1438, and 3 - 1438 + 1440 = 5. Counting the seconds
// too, from 23:58:30 to 0:03:10, would give 4 full minutes.
TEST_F(Dialing, TheCallTimerCountsMinuteChangesAcrossMidnight) {
  std::string sent_at;
  com1.on_send([&](std::string_view) { sent_at = clock_time(dev); });
  session({"M\r", "555\r"});
  EXPECT_EQ(s.dialing.call_start, sent_at) << "the manual dial starts the call";
  s.dialing.call_start = "23:58:30";
  set_time(0, 3, 10);
  screen_clear(dev);
  // An arbitrary place for the cursor, checked again at the end: drawing the box must put it back.
  screen_locate(dev, 7, 9);
  keys.extended(44);
  settle(go(Step::LoopTop));
  std::string box;
  // The box starts in column 39, so the 38 columns before it are cut off.
  for (int r = 1; r <= 3; ++r) box += row(r).substr(38) + "\n";
  EXPECT_EQ(box, kTimerBox);
  // Column 67 is the blank in front of the 5, which belongs to the highlighted number. Column 66
  // still belongs to the label, and column 78 is the right border.
  EXPECT_EQ(cell(2, 67).fg, 15) << "the minutes in the highlight colour";
  EXPECT_EQ(cell(2, 66).fg, 7);
  EXPECT_EQ(cell(2, 78).fg, 7);
  EXPECT_EQ(cursor_row(dev), 7);
  EXPECT_EQ(cursor_col(dev), 9);
}

// Nothing has been dialled, so the call's start holds no time; the timer must show 0 and not a
// difference from midnight.
TEST_F(Dialing, TheCallTimerBeforeAnyCallShowsNothingElapsed) {
  keys.extended(44);
  settle(go(Step::LoopTop));
  EXPECT_EQ(row(2).substr(38), "│  Elapsed time this call =  0  min    │");
}

// The call's start as text, the clock's reading when the key is pressed, and the minutes as shown,
// with the blank that precedes the number.
struct TimerCase {
  const char* start;
  int hour, minute, second;
  const char* shown;
};

TEST_F(Dialing, TheCallTimerIgnoresSeconds) {
  // One second across a minute change counts as 1, 59 seconds within a minute as 0. A clock one
  // minute behind the start gives -1 + 1440 = 1439, the largest value possible.
  const TimerCase cases[] = {{"10:00:59", 10, 1, 0, " 1  min"},
                             {"10:00:00", 10, 0, 59, " 0  min"},
                             {"00:00:00", 23, 59, 59, " 1439  min"},
                             {"12:30:00", 12, 29, 0, " 1439  min"}};
  for (const TimerCase& c : cases) {
    s.dialing.call_start = c.start;
    set_time(c.hour, c.minute, c.second);
    keys.extended(44);
    settle(go(Step::LoopTop));
    EXPECT_NE(row(2).find(std::string("this call = ") + c.shown), std::string::npos)
        << c.start << ": " << row(2);
  }
}

}  // namespace
}  // namespace qv
