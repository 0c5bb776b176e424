#include "terminal/screen_codes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "devices/devices.h"
#include "devices/keyboard_backend.h"
#include "devices/scan_codes.h"
#include "support/program_rig.h"
#include "terminal/screen_code_decoder.h"

namespace qv {
namespace {

using Kind = ScreenCodeAction::Kind;

// ---- The decoder ---------------------------------------------------------------

TEST(ScreenCodeDecoder, FieldsAreTwoCharactersReadAsLeadingNumbers) {
  struct Case {
    const char* sequence;
    // Counted from 1 with the escape as the first character, so fields start at 3, 6 and so on:
    // two characters and a separator. A start outside the sequence gives 0, as does a field that
    // doesn't begin with a number.
    int first;
    int value;
  };
  for (const Case& c : std::vector<Case>{{"\x1b[05;10f", 3, 5},
                                         {"\x1b[05;10f", 6, 10},
                                         {"\x1b[ 5m", 3, 5},
                                         {"\x1b[  m", 3, 0},
                                         {"\x1b[1;m", 3, 1},
                                         {"\x1b[5 m", 3, 5},
                                         {"\x1b[m", 3, 0},
                                         {"\x1b[x9m", 3, 0},
                                         {"\x1b[99m", 3, 99},
                                         {"\x1b[7", 4, 0},
                                         {"\x1b[7", -3, 0}}) {
    EXPECT_EQ(screen_code_field(c.sequence, c.first), c.value) << c.sequence << " at " << c.first;
  }
}

TEST(ScreenCodeDecoder, EachFinalCharacterGivesItsAction) {
  struct Case {
    std::string sequence;
    // Tells the decoder which final character ended the sequence: 1 for f, 2 for m, 3 for J, 5 for
    // ] and 6 for |. The music tests below use 4 for 0x0E.
    int position;
    Kind kind;
    std::vector<int> numbers;  // row, col / codes / mode, colour, pages
  };
  // Fields are cut by position, not at the semicolons: "1;31m" is read as "1;" and "1m" and gives
  // 1 and 1, while "01;31m" gives 1 and 31. Positions are limited to 1-25 and 1-80. The mode is
  // limited to 2 and the pages to 3 in mode 0, but to 0 in mode 2.
  const std::vector<Case> cases = {
      {"\x1bm", 2, Kind::None, {}},
      {"\x1b"
       "f",
       1,
       Kind::None,
       {}},
      {"\x1b[", 7, Kind::None, {}},
      {"\x1b[05;10f", 1, Kind::Locate, {5, 10}},
      {"\x1b[f", 1, Kind::Locate, {1, 1}},
      {"\x1b[00;00f", 1, Kind::Locate, {1, 1}},
      {"\x1b[99;99f", 1, Kind::Locate, {25, 80}},
      {"\x1b[25;80f", 1, Kind::Locate, {25, 80}},
      {"\x1b[m", 2, Kind::Attributes, {0}},
      {"\x1b[1;31m", 2, Kind::Attributes, {1, 1}},
      {"\x1b[01;31m", 2, Kind::Attributes, {1, 31}},
      {"\x1b[01;33;44m", 2, Kind::Attributes, {1, 33, 44}},
      {"\x1b[2J", 3, Kind::Attributes, {2}},
      {"\x1b[00;01;01;00]", 5, Kind::Mode, {0, 1, 1, 0}},
      {"\x1b[02;01;00;00]", 5, Kind::Mode, {2, 1, 0, 0}},
      {"\x1b[00;01;09;07]", 5, Kind::Mode, {0, 1, 3, 3}},
      {"\x1b[07;01;02;01]", 5, Kind::Mode, {2, 1, 0, 0}},
      {"\x1b]", 5, Kind::None, {}},
      {"\x1b[]", 5, Kind::Mode, {0, 0, 0, 0}},
      {"\x1b[|", 6, Kind::KeyboardLine, {}},
      {"\x1b[" + std::string(kMaxSequence, '1') + "m", 2, Kind::None, {}},
  };
  for (const Case& c : cases) {
    // Leaves out the escape and keeps the trace short for the overlong case.
    SCOPED_TRACE(c.sequence.substr(1, 40));
    ScreenCodeAction a = decode_screen_code(c.sequence, c.position);
    ASSERT_EQ(a.kind, c.kind);
    std::vector<int> numbers;
    if (a.kind == Kind::Locate) numbers = {a.row, a.col};
    // Just the first code_count entries belong to this sequence.
    if (a.kind == Kind::Attributes) numbers.assign(a.codes.begin(), a.codes.begin() + a.code_count);
    if (a.kind == Kind::Mode) numbers = {a.mode, a.colour, a.write_page, a.show_page};
    EXPECT_EQ(numbers, c.numbers);
  }
}

TEST(ScreenCodeDecoder, MusicIsWhatLiesBetweenTheOpeningAndTheFinalCharacter) {
  EXPECT_EQ(decode_screen_code("\x1b[T120L8CDEFG\x0e", 4).music, "T120L8CDEFG");
  EXPECT_EQ(decode_screen_code("\x1b[\x0e", 4).music, "");
  EXPECT_EQ(decode_screen_code("\x1b\x0e", 4).kind, Kind::None);
}

// ---- Received through the terminal loop -----------------------------------------

class ScreenCodesTest : public ::testing::Test, public test::ProgramRig {
 protected:
  ScreenCodesTest() {
    start_terminal();
    screen_clear(dev);
  }

  // Runs the loop after the delivery, so the bytes have been dealt with when the caller looks at
  // the screen.
  void receive(std::string_view bytes) {
    com1.deliver(bytes);
    settle(go(Step::LoopTop));
  }
  // Cut in two blocks at `cut`: the loop reads the first before the second
  // arrives.
  void receive_cut(std::string_view bytes, size_t cut) {
    receive(bytes.substr(0, cut));
    receive(bytes.substr(cut));
  }
};

TEST_F(ScreenCodesTest, AttributesSetColoursWhereverTheSequenceIsCut) {
  struct Case {
    const char* received;
    // The sequences number red 1 and blue 4, the display the other way round. So 31 becomes 4, and
    // bright adds 8 to make 12; 44 becomes background 1. Codes such as 99, 38 and 48 change
    // nothing, which leaves 34 with bright at 9.
    int pen_fg, pen_bg, blink;
  };
  // Each case starts from the reset colours, 7 on 0.
  const std::vector<Case> cases = {
      {"\x1bm", 7, 0, 0},
      {"\x1b[32m\x1bm", 2, 0, 0},  // ESC m is dropped, not read as a reset
      {"\x1b[01;31m", 12, 0, 0},
      {"\x1b[1;31m", 15, 0, 0},  // fields "1;" and "1m": bright only
      {"\x1b[01;33;44m", 14, 1, 0},
      {"\x1b[32m", 2, 0, 0},
      {"\x1b[05;36;41m", 3, 4, 1},
      {"\x1b[01;05;30;47m", 8, 7, 1},
      {"\x1b[01;31m\x1b[m", 7, 0, 0},
      {"\x1b[01;31m\x1b[0J", 7, 0, 0},
      {"\x1b[34;01m\x1b[99;38;48m", 9, 0, 0},
  };
  for (const Case& c : cases) {
    const std::string text = std::string(c.received) + "X";
    for (size_t cut = 0; cut <= text.size(); ++cut) {
      SCOPED_TRACE(std::string(c.received + 1) + " cut at " + std::to_string(cut));
      // Undoes the colours of the round before and starts a fresh row, since a received return
      // also moves down here.
      receive("\x1b[0m\r");
      receive_cut(text, cut);
      // The cursor has already moved past the X, so the cell is one column to the left.
      const Cell& x = cell(cursor_row(dev), cursor_col(dev) - 1);
      EXPECT_EQ(x.ch, 'X');
      EXPECT_EQ(x.fg, c.pen_fg);
      EXPECT_EQ(x.bg, c.pen_bg);
      EXPECT_EQ(x.blink, c.blink);
      EXPECT_FALSE(s.screen_codes.collecting);
    }
  }
}

TEST_F(ScreenCodesTest, ResetColoursAreThoseOfStartUpEvenAfterTheSettingsChange) {
  receive("\x1b[01;32;44m");
  EXPECT_EQ(s.work.foreground, 2);  // the remote's colours are the program's own
  EXPECT_EQ(s.work.background, 1);
  // Changed behind the decoder's back, so that a reset to the current settings would give 3 on 5
  // and fail.
  s.work.foreground = 3;  // as the set-defaults editor would leave them
  s.work.background = 5;
  receive("\x1b[0mX");
  EXPECT_EQ(s.work.foreground, 7);
  EXPECT_EQ(s.work.background, 0);
  EXPECT_EQ(s.screen_codes.bright, 0);
  EXPECT_EQ(dev.screen.pen.fg, 7);
}

TEST_F(ScreenCodesTest, CodeTwoClearsTheScreenAndHomesTheCursor) {
  // J and m act alike, and the 2 also works as a later field.
  for (const char* code : {"\x1b[2J", "\x1b[02m", "\x1b[01;02m"}) {
    SCOPED_TRACE(code + 1);
    receive("some text\r\r\rmore");
    receive(code);
    // Twenty-five empty rows, so row 25 is cleared along with the text.
    EXPECT_EQ(screen(), std::string(25, '\n'));
    EXPECT_EQ(cursor_row(dev), 1);
    EXPECT_EQ(cursor_col(dev), 1);
  }
}

TEST_F(ScreenCodesTest, CursorPositionIsLimitedToTheScreen) {
  // The last sequence stops in the middle of its column number, and the 4 that completes 34 comes
  // with the next block. Column 99 is held at 80.
  receive("\x1b[05;10fA\x1b[00;00fB\x1b[23;99fC\x1b[12;3");
  receive("4fD");
  EXPECT_EQ(row(5), std::string(9, ' ') + "A");
  EXPECT_EQ(row(1), "B");
  EXPECT_EQ(cell(23, 80).ch, 'C');
  EXPECT_EQ(cell(12, 34).ch, 'D');
}

TEST_F(ScreenCodesTest, AScreenBuiltOnAHiddenPageIsShownWithOneSequence) {
  receive("\x1b[2Jon view");
  // The fields are mode, colour, page written and page shown. Writing moves to page 1 while page 0
  // stays in view, so the clear that follows leaves the visible text alone.
  receive("\x1b[00;01;01;00]\x1b[2Jbuilt out of sight");
  EXPECT_EQ(dev.screen.show_page, 0);
  EXPECT_EQ(row(1), "on view");
  receive("\x1b[00;01;01;01]");
  EXPECT_EQ(dev.screen.show_page, 1);
  EXPECT_EQ(row(1), "built out of sight");
  // Page 0 has kept its cursor, so the text goes on right after "on view".
  receive("\x1b[00;01;00;00] again");
  EXPECT_EQ(dev.screen.write_page, 0);
  EXPECT_EQ(dev.screen.show_page, 0);
  EXPECT_EQ(row(1), "on view again");
  receive("\x1b[09;01;05;06]");  // limited: mode 2, page 0
  EXPECT_EQ(dev.screen.mode, 2);
  EXPECT_EQ(dev.screen.show_page, 0);
}

TEST_F(ScreenCodesTest, MusicPlaysEighthNotesAndHoldsTheTerminalInTheForeground) {
  // A tune can't start before an earlier tone has ended, so times are counted from the later of
  // the two moments.
  const int64_t t0 = std::max(clock.now_us(), dev.tone.tone_end_us);  // after any pause
  receive(
      "\x1b[T120L8CDEFG\x0e"
      "after");
  ASSERT_EQ(sound.sounds.size(), 5u);
  const int frequencies[] = {523, 587, 659, 698, 784};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(sound.sounds[i].frequency, frequencies[i]);
    // At 120 quarter notes a minute a quarter lasts half a second and an eighth 250000
    // microseconds.
    EXPECT_EQ(sound.sounds[i].start_us - t0, static_cast<int64_t>(i) * 250000);
    EXPECT_EQ(sound.sounds[i].length_us, 218750);  // 7/8 of the note sounds
  }
  // Five eighths have passed on the clock: the loop waits out the tune before it draws "after".
  EXPECT_EQ(clock.now_us() - t0, 1250000);
  EXPECT_EQ(row(1), "after");
}

TEST_F(ScreenCodesTest, BackgroundMusicPlaysOnWhileTextArrives) {
  const int64_t t0 = std::max(clock.now_us(), dev.tone.tone_end_us);  // after any pause
  const int64_t start = clock.now_us();
  receive(
      "\x1b[MBT120L4CDE\x0e"
      "text");
  // MB hands the notes over without waiting, so the clock stands still while the text is drawn.
  EXPECT_EQ(clock.now_us(), start);
  EXPECT_EQ(row(1), "text");
  EXPECT_EQ(sound.sounds.size(), 3u);
  receive("\x1b[G\x0e");  // queued after the first tune
  ASSERT_EQ(sound.sounds.size(), 4u);
  // Three quarter notes of 500000 microseconds come first.
  EXPECT_EQ(sound.sounds[3].start_us - t0, 1500000);
  receive("\x1b[MFA\x0e");
  // MF waits again, and for the queue as well: C, D, E, G and A make five quarters.
  EXPECT_EQ(clock.now_us() - t0, 2500000);
}

TEST_F(ScreenCodesTest, MusicThatBreaksTheRulesPlaysWhatItCan) {
  receive(
      "\x1b[L8CO9DXL0E\x0e"
      "ok");
  ASSERT_EQ(sound.sounds.size(), 3u);
  EXPECT_EQ(sound.sounds[1].frequency, 587);  // O9 passed over: still octave 4
  // L0 is passed over too, so E is still an eighth and sounds for 7/8 of 250000 microseconds.
  EXPECT_EQ(sound.sounds[2].length_us, 218750);
  EXPECT_EQ(row(1), "ok");
}

TEST_F(ScreenCodesTest, TheKeyboardLineIsSentAndACommaAsksAgain) {
  // Typed once the program waits for the line, not before.
  keys.at_us(clock.now_us() + 1000).type("a,b").enter().type("\"x,y\" z").enter();
  // The question mark follows the text on the screen, and "rest" is held back until the line has
  // been accepted.
  receive("name\x1b[|rest");
  // The refused line is not sent. Quotes let the comma through, and they are sent along with the
  // rest.
  EXPECT_EQ(com1.sent(), "\"x,y\" z\r");
  EXPECT_EQ(row(1), "name? a,b");
  EXPECT_EQ(row(2), "?Redo from start");
  EXPECT_EQ(row(3), "? \"x,y\" z");
  EXPECT_EQ(row(4), "rest");
}

// The user's ways out of the line a remote asks for: Escape or Ctrl-Break
// give it up and send nothing; a command key gives it up and then does what
// it does, however often the remote asks.
TEST_F(ScreenCodesTest, EscapeOrCtrlBreakGiveUpTheLineAndSendNothing) {
  for (std::string_view key : {"\x1b", "\x03"}) {
    SCOPED_TRACE(static_cast<int>(key[0]));
    clear_screen_at(1, 1);
    com1.clear_sent();
    keys.at_us(clock.now_us() + 1000).type("half a li").type(key);
    receive("name\x1b[|rest");
    EXPECT_EQ(com1.sent(), "");
    EXPECT_EQ(row(1), "name? half a li");
    EXPECT_EQ(row(2), "rest");
  }
}

TEST_F(ScreenCodesTest, ACommandKeyGivesUpTheLineAndThenActs) {
  keys.at_us(clock.now_us() + 1000).type("abc").extended(scan::kAltE);
  receive("\x1b[|after");
  EXPECT_EQ(com1.sent(), "");
  EXPECT_TRUE(s.line.echo);
  EXPECT_EQ(row(1), "? abc");
  EXPECT_EQ(row(2), "after");
  EXPECT_NE(screen().find("===ECHO ON==="), std::string::npos);
}

// A remote that asks fifty times over in one block cannot keep Alt-X from
// its question: the line is given up, the remote's further questions go
// unanswered, and the exit asks.
TEST_F(ScreenCodesTest, AltXReachesItsQuestionWhateverTheRemoteAsks) {
  std::string asking;
  for (int i = 0; i < 50; ++i) asking += "\x1b[|";
  keys.at_us(clock.now_us() + 1000).extended(scan::kAltX).type("n");
  receive(asking);
  EXPECT_EQ(com1.sent(), "");
  EXPECT_NE(screen().find("Do you want to do this (y/n)?"), std::string::npos) << screen();
  EXPECT_EQ(keys.pending(), 0u);
}

// A tune the remote sends in the foreground holds the keyboard only until a
// key: the key stops the tune and is then taken as any key is.
TEST_F(ScreenCodesTest, AKeyStopsARemotesTuneAndIsThenTaken) {
  struct Case {
    const char* name;
    std::function<void()> press;
    std::string sent;
  };
  const Case cases[] = {
      {"a command key", [&] { keys.extended(scan::kAltE); }, ""},
      {"Ctrl-Break", [&] { keys.type("\x03"); }, "\x03"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear_screen_at(1, 1);
    com1.clear_sent();
    s.line.echo = false;
    tone(dev, kSilent, 0);
    sound.sounds.clear();
    const int64_t t0 = clock.now_us();
    keys.at_us(t0 + 2000000);
    c.press();
    // 255 characters of whole notes at tempo 32: over an hour of music.
    std::string tune = "\x1b[MFT32L1";
    while (tune.size() < 254) tune += "C";
    receive(tune + "\x0e" + "after");
    EXPECT_LT(clock.now_us() - t0, 3000000);
    EXPECT_EQ(sound.stopped_at, t0 + 2000000);
    EXPECT_EQ(dev.tone.tone_end_us, t0 + 2000000);
    EXPECT_NE(screen().find("after"), std::string::npos) << screen();
    EXPECT_EQ(com1.sent(), c.sent);
    EXPECT_EQ(s.line.echo, c.sent.empty());
  }
}

// Received text is drawn with the cursor hidden in split-screen mode; the
// line asked for is typed where the cursor is, so it shows while it is typed.
TEST_F(ScreenCodesTest, TheKeyboardLineIsTypedWithTheCursorShowingInSplitScreen) {
  // Stands in front of the scripted keyboard and notes, for each key handed over, whether the
  // cursor was visible at that moment.
  struct WatchedKeys : KeyboardBackend {
    WatchedKeys(test::ScriptedKeyboard& k, const ScreenModel& sc) : keys(k), screen(sc) {}
    std::string take_key() override {
      std::string key = keys.take_key();
      // An empty string means no key was ready; such polls are not recorded.
      if (!key.empty()) shown.push_back(screen.cursor_visible);
      return key;
    }
    int hang_up_status() const override { return keys.hang_up_status(); }
    test::ScriptedKeyboard& keys;
    const ScreenModel& screen;
    std::vector<bool> shown;
  } watched(keys, dev.screen);
  keys.extended(scan::kCtrlHome);
  settle(go(Step::LoopTop));
  // Put in after the split screen is on, so the key that switches it is not among those watched.
  dev.keyboard = &watched;
  watched.shown.clear();
  keys.at_us(clock.now_us() + 1000).type("yes").enter();
  receive("name\x1b[|");
  EXPECT_EQ(com1.sent(), "yes\r");
  // Four keys: the three letters and Enter.
  EXPECT_EQ(watched.shown, std::vector<bool>(4, true));
  // The watcher is local to this test and is destroyed before the fixture, so the device must not
  // keep pointing to it.
  dev.keyboard = &keys;
}

TEST_F(ScreenCodesTest, AnOverlongSequenceIsSwallowedAndDoesNothing) {
  receive("\x1b[" + std::string(400, '1'));
  // The digits run on past the first block and are still swallowed. The m ends the sequence, its
  // 31 has no effect, and X is ordinary text again.
  receive(std::string(400, '2') + ";31m" + "X");
  EXPECT_EQ(row(1), "X");
  EXPECT_EQ(cell(1, 1).fg, 7);
  EXPECT_FALSE(s.screen_codes.collecting);
  receive("\x1b[01;31mY");  // the next sequence is read as usual
  EXPECT_EQ(cell(1, 2).fg, 12);
}

}  // namespace
}  // namespace qv
