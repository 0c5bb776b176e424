/*
 * Runs the terminal loop on a simulated line, clock, keyboard and screen, with Alt-H typed in
 * different states, and looks at what the hang-up leaves behind. Apart from the first, the tests
 * queue their keys, let the loop settle, and then read the screen rows, the log of DTR changes and
 * the dialing values in s. The two transmission tests also place keys at clock ticks, so that the
 * question comes while a file is being sent.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/scan_codes.h"
#include "dialing/dialer.h"
#include "support/program_rig.h"

namespace qv {
namespace {

class HangUpCommand : public ::testing::Test, public test::ProgramRig {
 protected:
  void SetUp() override {
    start_terminal();
    clear_screen_at(1, 1);
    s.dialing.modem_command = "ATDT";
    s.dialing.last_number = "555";
    s.dialing.call_start = "11:58:00";
  }
  // The changes of DTR since the line opened (which raised it).
  std::vector<test::SimulatedLine::DtrEvent> dtr_since_open() const {
    // The first entry of the log is the raise at the open, so the log must hold at least that one;
    // on an empty log begin() + 1 would be no valid iterator.
    const auto& all = com1.dtr_changes();
    return {all.begin() + 1, all.end()};
  }
};

TEST_F(HangUpCommand, WithNoCallAShortMessageSaysSo) {
  com1.set_call_state(CallState::None);
  press(scan::kAltH);
  EXPECT_EQ(rows(1, 4), "\n(no call to hang up)\n===Proceed ...\n\n");
  EXPECT_TRUE(dtr_since_open().empty());
  EXPECT_EQ(sound.beeps(), 1);
  // A line that is not open carries no call either.
  line_close(dev);
  // Clears the first message away, so that the one found in row 2 can only come from the second
  // press.
  clear_screen_at(1, 1);
  press(scan::kAltH);
  EXPECT_EQ(row(2), "(no call to hang up)");
  EXPECT_TRUE(dtr_since_open().empty());
}

TEST_F(HangUpCommand, AskedFirstAndOnlyYHangsUp) {
  struct Answer {
    const char* name;
    std::string key;
    bool hangs_up;
  };
  const Answer answers[] = {
      {"n", "n", false},
      {"Enter", "\r", false},
      {"an extended key", std::string{'\0', static_cast<char>(scan::kAltH)}, false},
      {"y", "y", true},
      {"Y", "Y", true},
  };
  for (const Answer& a : answers) {
    SCOPED_TRACE(a.name);
    com1.set_call_state(CallState::Up);
    clear_screen_at(1, 1);
    // The log runs on through the five answers, so each pass compares with its own starting count:
    // y and Y add two changes, down and up again, the others none.
    size_t changes = com1.dtr_changes().size();
    keys.extended(scan::kAltH).type(a.key);
    settle(go(Step::LoopTop));
    EXPECT_EQ(row(2), "Hang up (y/n)?");
    EXPECT_EQ(row(3), a.hangs_up ? "===HUNG UP===" : "===Proceed ...");
    EXPECT_EQ(com1.dtr_changes().size(), changes + (a.hangs_up ? 2 : 0));
    EXPECT_TRUE(com1.dtr());
    EXPECT_EQ(keys.pending(), 0u) << "the scan code of an extended answer went with it";
  }
}

// A port that cannot tell whether a call is up (a pty, a cable without
// carrier) is hung up all the same: DTR down for about a second.
TEST_F(HangUpCommand, DtrGoesDownForAboutASecond) {
  ASSERT_EQ(com1.call_state(), CallState::Unknown);
  keys.extended(scan::kAltH).type("y");
  settle(go(Step::LoopTop));
  auto dtr = dtr_since_open();
  ASSERT_EQ(dtr.size(), 2u);
  EXPECT_FALSE(dtr[0].on);
  EXPECT_TRUE(dtr[1].on);
  // Both sides are in seconds: microseconds divided by 1e6, timer ticks by 18.2.
  EXPECT_NEAR(static_cast<double>(dtr[1].at_us - dtr[0].at_us) / 1e6, kHangUpTicks / 18.2, 0.01);
  EXPECT_EQ(rows(1, 4), "\nHang up (y/n)?\n===HUNG UP===\n\n");
}

TEST_F(HangUpCommand, TheRedialStillKnowsTheNumber) {
  keys.extended(scan::kAltH).type("y");
  settle(go(Step::LoopTop));
  EXPECT_EQ(s.dialing.last_number, "555");
  EXPECT_EQ(s.dialing.call_start, "11:58:00");
  // Forgets what was sent so far, so the dial string found below must come from the redial. The k,
  // 40 ticks after Alt-Q, ends it.
  com1.clear_sent();
  keys.extended(scan::kAltQ).at_tick(clock.ticks() + 40).type("k");
  settle(go(Step::LoopTop));
  EXPECT_NE(com1.sent().find("ATDT555\r"), std::string::npos) << com1.sent();
}

TEST_F(HangUpCommand, ARunningTransmissionIsEndedFirstAsAltTWouldEndIt) {
  s.line.messages = true;
  std::string file(1000, 'x');
  disk.put("F.TXT", file);
  com1.set_send_time_us(20'000);
  // -1 stands for a message never sent. Without the ASSERT_GE below, the comparison with the DTR
  // time would hold for it too.
  int64_t terminated_at = -1;
  com1.on_send([&](std::string_view sent) {
    if (sent.find("TERMINATED") != std::string_view::npos) terminated_at = clock.now_us();
  });
  const double t = clock.ticks();
  keys.extended(scan::kAltT).type("f.txt\r").at_tick(t + 60).extended(scan::kAltH);
  keys.at_tick(t + 200).type("y");
  settle(go(Step::LoopTop));
  EXPECT_FALSE(s.transmit.active);
  std::string shown = screen();
  size_t ended = shown.find("===TRANSMISSION OF FILE B:F.TXT TERMINATED===");
  size_t asked = shown.find("Hang up (y/n)?");
  size_t hung = shown.find("===HUNG UP===");
  ASSERT_NE(ended, std::string::npos) << shown;
  // The question comes before the end of the transmission: the file goes on until the y arrives.
  EXPECT_LT(asked, ended);
  EXPECT_LT(ended, hung);
  auto dtr = dtr_since_open();
  ASSERT_EQ(dtr.size(), 2u);
  ASSERT_GE(terminated_at, 0);
  EXPECT_GE(dtr[0].at_us, terminated_at) << "the remote was told before the line dropped";
}

TEST_F(HangUpCommand, AnsweredNoTheTransmissionGoesOn) {
  std::string file(1000, 'x');
  disk.put("F.TXT", file);
  com1.set_send_time_us(20'000);
  const double t = clock.ticks();
  keys.extended(scan::kAltT).type("f.txt\r").at_tick(t + 60).extended(scan::kAltH);
  keys.at_tick(t + 200).type("n");
  settle(go(Step::LoopTop));
  // This test does not turn s.line.messages on, so the line must carry the 1000 bytes of the file
  // and nothing else.
  EXPECT_EQ(com1.sent(), file);
  EXPECT_NE(screen().find("===END OF FILE  B:F.TXT==="), std::string::npos) << screen();
  EXPECT_TRUE(dtr_since_open().empty());
}

}  // namespace
}  // namespace qv
