/*
 * Drives the dialogue that assigns strings to Alt-1 to Alt-0 and checks the strip on row 25 that
 * shows them. Keys are scripted on the virtual clock, the program is stepped until it idles, and a
 * hook on the clock captures the screen or the cursor at each wait, so the tests see the states
 * between keys and not only the last one. Other checks read the stored strings, the beeps, the
 * cell colours and what reached COM1. Digit 1 is alt_strings[0] and digit 0 is alt_strings[9].
 */
#include "terminal/alt_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/status_line.h"
#include "support/program_rig.h"

namespace qv {
namespace {

// An extended key as the keyboard delivers it; the braces build both characters, where a C string
// would end at the NUL.
std::string fkey(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

// Fixture that is itself the rig, so tests use its devices and session directly. Each test begins
// with a running terminal, the help line on row 25 and the cursor at row 10, column 5, where the
// dialogue has to put it back.
class AltKeys : public ::testing::Test, public test::ProgramRig {
 protected:
  void SetUp() override {
    start_terminal();
    screen_clear(dev);
    draw_help_line(s);
    screen_locate(dev, 10, 5);
  }

  // Alt-=, then each key a tick after the last (an extended key whole, a
  // text a key per character); row 25 and the cursor are kept at every wait.
  Next run(const std::vector<std::string>& typed) {
    // Due at once, while the first typed key comes a tick later, so the dialogue is open and
    // waiting before any of its keys arrive.
    keys.extended(scan::kAltEquals);
    double tick = clock.ticks();
    for (const std::string& k : typed) {
      if (is_extended(k)) {
        keys.at_tick(tick += 1).key(k);
        continue;
      }
      for (char c : k) keys.at_tick(tick += 1).key(std::string(1, c));
    }
    // Keys scripted after run() are due at once again instead of at the last tick used here.
    keys.now();
    waits.clear();
    cursors.clear();
    // The hook runs before the clock moves, so it sees the screen as the keys so far have left it.
    clock.on_wait = [this] {
      waits.push_back(row(25));
      cursors.push_back({cursor_row(dev), cursor_col(dev)});
    };
    // Without a final Enter in the keys this stops inside the open dialogue; the continuation
    // returned lets a test go on from there.
    Next next = settle(go(Step::LoopTop));
    clock.on_wait = nullptr;
    return next;
  }

  // Presses Alt and a digit in the terminal loop, which sends the stored string. The scan codes of
  // 1 to 9 are counted up from kAlt1, and 0 has its own.
  void send_alt(int digit) {
    keys.extended(digit == 0 ? scan::kAlt0 : scan::kAlt1 + digit - 1);
    settle(go(Step::LoopTop));
  }

  // Row 25 at each wait of the last run(): entry 0 is before the first typed key, entry n after n
  // of them. The key that ends the dialogue adds no entry, as the loop then idles with nothing
  // scripted.
  std::vector<std::string> waits;
  std::vector<std::pair<int, int>> cursors;
};

TEST_F(AltKeys, TheDialogueRowByRowAndTheStringSentByItsKey) {
  run({"5", "ATZ", "\r"});
  // Five keys, five waits: before the 5, then after 5, A, T and Z.
  ASSERT_EQ(waits.size(), 5u);
  EXPECT_EQ(waits[0],
            "  set Alt-(1-0):  ╡T=tran R=recv V=view D=dial E=echo M=mesg X=exit <Home>=Help");
  EXPECT_EQ(cursors[0], std::make_pair(25, 17));
  EXPECT_EQ(waits[1],
            "►►►►► Alt- 5 ╞    ╡T=tran R=recv V=view D=dial E=echo M=mesg X=exit <Home>=Help");
  EXPECT_EQ(cursors[1], std::make_pair(25, 15));
  EXPECT_EQ(waits[4],
            "►►►►► Alt- 5 ╞ATZ    ╡ran R=recv V=view D=dial E=echo M=mesg X=exit <Home>=Help");
  // The text starts in column 15, so three characters put the cursor in column 18.
  EXPECT_EQ(cursors[4], std::make_pair(25, 18));
  EXPECT_EQ(row(25), "1       2       3       4       5ATZ    6       7       8       9       0");
  EXPECT_EQ(cursor_row(dev), 10);
  EXPECT_EQ(cursor_col(dev), 5);
  EXPECT_EQ(s.term.alt_strings[4], "ATZ");
  EXPECT_FALSE(s.term.alt_entry_pending);
  EXPECT_EQ(sound.beeps(), 1);
  EXPECT_EQ(com1.sent(), "") << "the dialogue's keys are not sent";
  // Strip cells are eight columns wide, so the fifth starts at 4 * 8 + 1 = 33. Its digit has the
  // normal colours and the seven columns after it are inverse, blanks included.
  const Cell& digit = cell(25, 33);
  EXPECT_EQ(digit.fg, s.work.foreground);
  EXPECT_EQ(digit.bg, s.work.background);
  for (int col : {34, 37, 40}) {
    EXPECT_EQ(cell(25, col).fg, s.work.background) << col;
    EXPECT_EQ(cell(25, col).bg, s.work.foreground) << col;
  }

  send_alt(5);
  EXPECT_EQ(com1.sent(), "ATZ");
}

// The end of a text: kept, cleared, or the help line back with no string left.
TEST_F(AltKeys, EnterAloneKeepsABlankClearsAndTheHelpLineComesBack) {
  s.term.alt_strings[4] = "OLD";
  s.term.alt_strings[0] = "ONE";
  run({"5", "\r"});
  EXPECT_EQ(s.term.alt_strings[4], "OLD");
  EXPECT_EQ(row(25), "1ONE    2       3       4       5OLD    6       7       8       9       0");
  // A single blank is the way to clear a string, because Enter alone leaves it as it was.
  run({"5", " \r"});
  EXPECT_EQ(s.term.alt_strings[4], "");
  EXPECT_EQ(row(25), "1ONE    2       3       4       5       6       7       8       9       0");
  // This clears the last string left, so the strip gives way to the help line.
  run({"1", " \r"});
  EXPECT_EQ(row(25), " " + std::string(kHelpLine));
  EXPECT_EQ(cursor_row(dev), 10);
  EXPECT_EQ(cursor_col(dev), 5);
  send_alt(1);
  EXPECT_EQ(com1.sent(), "") << "an empty string sends nothing";
}

TEST_F(AltKeys, TheSubstituteStoresAReturnAndControlKeysShowBright) {
  Next next = run({"0", "A}\x01", fkey(scan::kF1)});
  // F1 is stored as two bytes, but the dialogue shows only a bright @ for its NUL. The strip later
  // shows the scan code 59 too, as a semicolon. Bright characters are the control code plus 64: 0
  // gives @ and 1 gives A.
  EXPECT_EQ(row(25),
            "►►►►► Alt- 10 A}A@    ╡an R=recv V=view D=dial E=echo M=mesg X=exit <Home>=Help");
  EXPECT_EQ(cell(25, 16).fg, s.work.foreground) << "the substitute shows as typed";
  for (int col : {17, 18}) {
    EXPECT_EQ(cell(25, col).fg, s.work.highlight) << col;
    EXPECT_EQ(cell(25, col).bg, s.work.background) << col;
  }
  EXPECT_EQ(cell(25, 19).fg, s.work.foreground);
  keys.enter();
  // Resumes the dialogue left open above, so the Enter ends its text.
  settle(next);
  // The length is given because the string holds a NUL.
  EXPECT_EQ(s.term.alt_strings[9], std::string("A\r\x01\0;", 5));
  EXPECT_EQ(row(25).substr(72), "0A}A@;");
  EXPECT_EQ(cell(25, 75).fg, s.work.background) << "the return as the substitute";
  EXPECT_EQ(cell(25, 76).fg, s.work.highlight) << "Ctrl-A in the strip";
  EXPECT_EQ(cell(25, 76).bg, s.work.foreground);
  EXPECT_EQ(cell(25, 77).fg, s.work.highlight) << "the NUL of F1";
  EXPECT_EQ(cell(25, 78).fg, s.work.background);
  send_alt(0);
  EXPECT_EQ(com1.sent(), std::string("A\r\x01\0;", 5));
}

TEST_F(AltKeys, OnlyADigitChoosesTheKeyAndBackspaceTakesBackTheText) {
  run({"x", fkey(scan::kF1), "\r", "\b", "2", "\b", "ab\bc", "\r"});
  // One beep as in a plain run, and one for each of the four keys refused before the 2.
  EXPECT_EQ(sound.beeps(), 1 + 4);
  EXPECT_EQ(s.term.alt_strings[1], "ac");
  ASSERT_GE(waits.size(), 10u);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(cursors[i], std::make_pair(25, 17)) << i;
  EXPECT_EQ(waits[6],
            "►►►►► Alt- 2 ╞    ╡T=tran R=recv V=view D=dial E=echo M=mesg X=exit <Home>=Help")
      << "backspace on no text does nothing";
  // Entry 9 follows the second backspace. The closing mark stays in column 21, where "ab" had
  // pushed it, so five blanks follow the a.
  EXPECT_EQ(waits[9],
            "►►►►► Alt- 2 ╞a     ╡tran R=recv V=view D=dial E=echo M=mesg X=exit <Home>=Help")
      << "the b rubbed out";
}

// The 51st character is taken; the key after it cuts the text to 49 and is
// lost. Fifty characters are accepted.
TEST_F(AltKeys, ATextIsCutBackPastFiftyCharacters) {
  const std::string fifty(50, 'k');
  // The x is the 51st character and the Q the key that cuts the text, so neither is in the stored
  // string.
  run({"3", fifty + "xQ", "\r"});
  ASSERT_FALSE(waits.empty());
  EXPECT_EQ(waits.back(), "►►►►► Alt- 3 ╞" + std::string(49, 'k') + " ╡(max 50 chrs.)");
  // Column 15 plus the 49 characters left.
  EXPECT_EQ(cursors.back(), std::make_pair(25, 64));
  // The second beep comes with the cut.
  EXPECT_EQ(sound.beeps(), 2);
  EXPECT_EQ(s.term.alt_strings[2], std::string(49, 'k'));

  run({"4", fifty + "\r"});
  EXPECT_EQ(s.term.alt_strings[3], fifty);
}

TEST_F(AltKeys, TheStripShowsSevenCharactersAndTheTenthCellSix) {
  for (int i = 0; i < 10; ++i) s.term.alt_strings[static_cast<size_t>(i)] = "abcdefghij";
  std::string top = row(1);
  restore_status(s);
  std::string cell_text = "abcdefg";
  std::string expected;
  for (int i = 1; i <= 9; ++i) expected += std::to_string(i) + cell_text;
  // Nine cells of eight columns and a last one of seven fill 79 columns, which leaves column 80
  // blank.
  EXPECT_EQ(row(25), expected + "0abcdef");
  EXPECT_EQ(screen_char_at(dev, 25, 80), ' ');
  EXPECT_EQ(row(1), top) << "the screen did not scroll";
  EXPECT_EQ(cursor_row(dev), 10);
  EXPECT_EQ(cursor_col(dev), 5);
}

// A substitute that is itself a return shows as a bright M in the strip,
// which stays on row 25.
TEST_F(AltKeys, AReturnAsTheSubstituteShowsAsABrightMInTheStrip) {
  s.work.cr_substitute = "\r";
  s.term.alt_strings[0] = "AB\rCD";
  std::string top = row(1);
  restore_status(s);
  // A return is code 13, and 13 + 64 is M. The C after it is back in the plain inverse colours.
  EXPECT_EQ(row(25), "1ABMCD  2       3       4       5       6       7       8       9       0");
  EXPECT_EQ(cell(25, 4).fg, s.work.highlight);
  EXPECT_EQ(cell(25, 4).bg, s.work.foreground);
  EXPECT_EQ(cell(25, 5).fg, s.work.background);
  EXPECT_EQ(row(1), top);
}

// Text received while the dialogue waits is shown where the terminal text
// ends, in either phase; the dialogue goes on with its cursor on row 25.
TEST_F(AltKeys, ReceivedTextIsShownWhileTheDialogueWaits) {
  screen_put(dev, "typed:");
  keys.extended(scan::kAltEquals);
  keys.at_tick(clock.ticks() + 10).type("7");
  keys.at_tick(clock.ticks() + 20).type("o");
  keys.at_tick(clock.ticks() + 30).type("k").enter();
  // Received text and keys alternate five ticks apart, so each wait ends for one known reason:
  // text at 5, 15 and 25, keys at 10, 20 and 30.
  com1.deliver_at_ticks(clock.ticks() + 5, "one ");
  com1.deliver_at_ticks(clock.ticks() + 15, "two\r");
  com1.deliver_at_ticks(clock.ticks() + 25, "three");
  std::vector<std::pair<int, int>> seen;
  clock.on_wait = [&] { seen.push_back({cursor_row(dev), cursor_col(dev)}); };
  settle(go(Step::LoopTop));
  clock.on_wait = nullptr;

  // The text goes on from the end of "typed:", and its return moves the terminal to row 11, where
  // "three" leaves the cursor in column 6.
  EXPECT_EQ(row(10), "    typed:one two");
  EXPECT_EQ(row(11), "three");
  EXPECT_EQ(s.term.alt_strings[6], "ok");
  EXPECT_EQ(com1.sent(), "") << "no key went to the line";
  ASSERT_GE(seen.size(), 5u);
  EXPECT_EQ(seen[1], std::make_pair(25, 17)) << "back in the key-number phase";
  EXPECT_EQ(seen[2], std::make_pair(25, 15)) << "the text phase";
  EXPECT_EQ(seen[3], std::make_pair(25, 15)) << "the text phase after more received text";
  EXPECT_EQ(seen[4], std::make_pair(25, 16)) << "after the 'o'";
  EXPECT_EQ(row(25), "1       2       3       4       5       6       7ok     8       9       0");
  EXPECT_EQ(cursor_row(dev), 11);
  EXPECT_EQ(cursor_col(dev), 6);
}

// Waiting for a key costs one idle of the devices, not a pass after pass.
TEST_F(AltKeys, TheDialogueIdlesWhileItWaits) {
  keys.extended(scan::kAltEquals);
  keys.at_tick(clock.ticks() + 100).type("6");
  keys.at_tick(clock.ticks() + 200).type("z").enter();
  int waits_seen = 0;
  clock.on_wait = [&] { ++waits_seen; };
  // A dialogue that spun without waiting would use up the 1000 steps before its keys fell due, and
  // the string check would fail.
  settle(go(Step::LoopTop), 1000);
  clock.on_wait = nullptr;
  EXPECT_EQ(s.term.alt_strings[5], "z");
  // The keys fall due at two times only, whereas waking at every tick would take about 200 waits.
  EXPECT_LE(waits_seen, 3);
}

// A key typed while a backlog of more than one block is shown waits for the
// dialogue: the terminal does not take it between blocks.
TEST_F(AltKeys, KeysTypedBetweenReceivedBlocksBelongToTheDialogue) {
  keys.extended(scan::kAltEquals).type("8");
  // Stops in the text phase, with the dialogue open, before the backlog and the next keys are
  // there together.
  Next next = settle(go(Step::LoopTop));
  com1.deliver(std::string(600, 'r'));
  keys.type("q").enter();
  settle(next);
  EXPECT_EQ(s.term.alt_strings[7], "q");
  EXPECT_EQ(com1.sent(), "");
  EXPECT_EQ(com1.undelivered(), 0u);
  EXPECT_EQ(row(16), std::string(80, 'r'));
  // From column 5, row 10 takes 76 characters and rows 11 to 16 take 480, which leaves 44 for row
  // 17.
  EXPECT_EQ(row(17), std::string(600 - 76 - 6 * 80, 'r')) << "the backlog was shown whole";
}

}  // namespace
}  // namespace qv
