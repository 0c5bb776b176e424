/*
 * Checks the command summary that Home lays over the terminal screen. The fixture fills the screen
 * with known rows, and the tests then press the key through the terminal loop and compare the full
 * picture, the cursor, the beeps and the bytes sent. They also cover text that arrives while the
 * box is up, and IBM 3101 mode, where the same key belongs to the host.
 */
#include "terminal/command_summary.h"

#include <gtest/gtest.h>

#include <string>

#include "session/status_line.h"
#include "support/program_rig.h"

namespace qv {
namespace {

// Terminal text under the box: a short line on every row and on row 5 a
// full one, whose columns 79 and 80 lie right of the box.
const char* const kSummary =
    R"(left 2                                │  ===QUORVIN III  COMMAND SUMMARY===  │
left 3                                ├──────────────────────────────────────┤
left 4                                │ ↑PrtSc =  print screen contents      │
xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx│ ^PrtSc =  contin. printout (or ^PgUp)│xx
left 6                                │  Alt-R =  Receive a file  (or PgDn)  │
left 7                                │         (Display avail. disk space)  │
left 8                                │  Alt-T =  Transmit a file  (or PgUp) │
left 9                                │ transmit: pacing '=p'  binary '=b'   │
left 10                               │tran/recv: XMODEM '=x'                │
left 11                               │ ALT-I = IBM 3101 Mode                │
left 12                               │  Alt-V =  View file   Alt-Y = delete │
left 13                               │  Alt-D =  Dialing directory          │
left 14                               │  Alt-Q =  redial last number         │
left 15                               │  Alt-K =  set/clear Func keys (Alt-J)│
left 16                               │  Alt-=    set/clear temp Alt keys    │
left 17                               │ Alt-E = Echo toggle  Alt-M = Message │
left 18                               │ Alt-S = Screendump   Alt-C = Clearsc │
left 19                               │  Alt-P =  communications Parameters  │
left 20                               │  Alt-F =  set program deFaults       │
left 21                               │  Alt-L =  change Logged drive        │
left 22                               │  Alt-W =  set margin Width alarm     │
left 23                               │  Alt-Z =  elapsed time/current call  │
left 24                               │  Alt-X =  eXit to DOS                │
                                      └══════════════════════════════════════┘
 ^PrtSc=prnt  Alt- T=tran R=recv V=view D=dial E=echo M=mesg X=exit <Home>=Help
)";

// The rig is a base class, so the tests use its screen, keys and line directly, with a new one for
// each test.
class CommandSummary : public ::testing::Test, public test::ProgramRig {
 protected:
  void SetUp() override {
    start_terminal();
    screen_clear(dev);
    for (int r = 1; r <= 24; ++r) {
      screen_locate(dev, r, 1);
      // The row number in the text shows how far a row has moved. Row 5 is filled to column 80 to
      // show that the box, in columns 39 to 78, leaves the two columns on its right alone.
      screen_put(dev, r == 5 ? std::string(80, 'x') : "left " + std::to_string(r));
    }
    draw_help_line(s);
    // Comes last, since the writing above moves the cursor; the tests expect to find it at 12, 7
    // again.
    screen_locate(dev, 12, 7);
  }
};

TEST_F(CommandSummary, HomeDrawsTheBoxAndTheTextScrollsUpOneRow) {
  std::string before = screen();
  // Makes sure of the starting picture, because after the scroll "left 1" is gone and "left 2"
  // stands in row 1.
  ASSERT_EQ(row(1), "left 1");
  // 71 is the extended code of the Home key.
  keys.extended(71);
  settle(go(Step::LoopTop));
  EXPECT_EQ(screen(), kSummary) << "before:\n" << before;
  EXPECT_EQ(cursor_row(dev), 12) << "the cursor goes back where it was";
  EXPECT_EQ(cursor_col(dev), 7);
  EXPECT_EQ(sound.beeps(), 0);
  // Outside IBM 3101 mode the key is the program's own, and the host must not see it.
  EXPECT_EQ(com1.sent(), "");
}

TEST_F(CommandSummary, TheBoxStaysUntilTheTerminalTextReachesIt) {
  keys.extended(71);
  settle(go(Step::LoopTop));
  // After the scroll row 12 holds "left 13". The cursor is at column 7, on the "3", so the word
  // goes over it and the row reads "left 1more", with the box beside it untouched.
  com1.deliver("more\r");
  settle(go(Step::LoopTop));
  // The cursor went back to where it was before the scroll, so the text goes
  // on over the row that has moved there.
  EXPECT_EQ(row(12),
            "left 1more                            │  Alt-D =  Dialing directory          │");
  // The return at the end erases nothing in the row below, neither its text nor its part of the
  // box.
  EXPECT_EQ(row(13),
            "left 14                               │  Alt-Q =  redial last number         │");
}

TEST_F(CommandSummary, InIbm3101ModeHomeSendsInsteadOfShowingTheBox) {
  // Set directly instead of with Alt-I, which would write its message on the screen compared
  // below.
  s.ibm3101.on = true;
  std::string before = screen();
  keys.extended(71);
  settle(go(Step::LoopTop));
  EXPECT_EQ(screen(), before);
  EXPECT_EQ(com1.sent(), "\x0b");
}

}  // namespace
}  // namespace qv
