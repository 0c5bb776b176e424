#include <gtest/gtest.h>

#include <string>

#include "core/channels.h"
#include "session/channels.h"
#include "support/program_rig.h"

namespace qv {
namespace {

constexpr int kHangUpStatus = 129;  // what the scripted keyboard's hang-up asks for
constexpr double kExitPause = 26;   // ticks of the farewell's pause

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(HangUp, ACaptureInProgressIsClosedWithItsEndMark) {
  test::ProgramRig run;
  run.start_terminal();
  run.s.capture.active = true;
  run.s.capture.file_name = "CAP.TXT";
  resume_capture(run.s);
  run.com1.deliver("received text");
  Next next = run.settle(go(Step::LoopTop));
  ASSERT_EQ(next.step, Step::Idle);
  ASSERT_TRUE(file_is_open(run.dev, kCaptureChannel));

  std::string seen;  // every screen the program waited on
  run.clock.on_wait = [&] { seen += run.screen(); };
  run.keys.hang_up();
  next = run.settle(next);
  EXPECT_EQ(next.step, Step::Exit);
  EXPECT_EQ(next.status, kHangUpStatus);
  EXPECT_TRUE(has(seen, "(returning to DOS)")) << seen;
  EXPECT_FALSE(file_is_open(run.dev, kCaptureChannel));
  EXPECT_EQ(run.disk.get("CAP.TXT"), "received text\x1a");
  EXPECT_FALSE(line_is_open(run.dev));
  EXPECT_EQ(run.com1.closes(), 1);
}

TEST(HangUp, TheProgramEndsWithTheStatusOfTheHangUp) {
  for (int status : {129, 143}) {
    test::ProgramRig run;
    run.keys.type(" ");
    run.keys.at_tick(100).hang_up(status);
    EXPECT_EQ(run_program(run.dev), status);
    EXPECT_FALSE(line_is_open(run.dev));
  }
}

// Every wait for a key, and a long pause, when the terminal goes while the
// program sits in it: the wait ends at once and the program leaves through
// its exit, not when the wait would have run out (the key wait of start-up
// after 2000 ticks, the pause after 18000) nor never (the others).
struct WaitCase {
  const char* wait;
  // Scripts what brings the program there; returns where it goes on from.
  Next (*reach)(test::ProgramRig& run);
  const char* shown;  // on the screen while it waits
};

const WaitCase kWaits[] = {
    {"the key wait of start-up", [](test::ProgramRig&) { return go(Step::Startup); },
     "Hit any key to continue ..."},
    {"the drive-trouble pause",
     [](test::ProgramRig& run) {
       run.disk.fail_next_write(70);  // rebuilding the missing defaults file
       return go(Step::Startup);
     },
     "Correct and hit any key to resume.."},
    {"the idle terminal",
     [](test::ProgramRig& run) {
       run.start_terminal();
       return go(Step::LoopTop);
     },
     "===Proceed ..."},
    {"the Alt-X question",
     [](test::ProgramRig& run) {
       run.start_terminal();
       run.keys.extended(45);
       return go(Step::LoopTop);
     },
     "Do you want to do this (y/n)?"},
    {"a reply half typed",
     [](test::ProgramRig& run) {
       run.start_terminal();
       run.keys.extended(38).type("a");
       return go(Step::LoopTop);
     },
     "New default: a"},
    {"the parameters menu",
     [](test::ProgramRig& run) {
       run.start_terminal();
       run.keys.extended(25);
       return go(Step::LoopTop);
     },
     "Choose:"},
    {"the pause after a paced line",
     [](test::ProgramRig& run) {
       run.start_terminal();
       run.disk.put("P.TXT", "one\r\ntwo\r\n");
       run.keys.extended(20).type("p.txt=p1000\r");  // 18000 ticks after each line
       return go(Step::LoopTop);
     },
     "Transmitting B:P.TXT=P1000"},
};

TEST(HangUp, EndsEveryWaitForAKeyThroughTheExit) {
  for (const WaitCase& c : kWaits) {
    SCOPED_TRACE(c.wait);
    test::ProgramRig run;
    Next next = c.reach(run);
    const double hang_up_tick = run.clock.ticks() + 100;
    std::string waiting, after;  // the screen of the wait the hang-up ends; those after it
    run.clock.on_wait = [&] {
      if (run.keys.hang_up_status() == 0) {
        waiting = run.screen();
      } else {
        after += run.screen();
      }
    };
    run.keys.at_tick(hang_up_tick).hang_up();
    next = run.settle(next);
    EXPECT_EQ(next.step, Step::Exit);
    EXPECT_EQ(next.status, kHangUpStatus);
    EXPECT_TRUE(has(waiting, c.shown)) << waiting;
    EXPECT_TRUE(has(after, "(returning to DOS)")) << after;
    EXPECT_LE(run.clock.ticks(), hang_up_tick + kExitPause + 1);
    EXPECT_FALSE(line_is_open(run.dev));
  }
}

}  // namespace
}  // namespace qv
