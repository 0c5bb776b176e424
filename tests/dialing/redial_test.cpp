#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dialing/dialer.h"
#include "dialing/directory_file.h"
#include "support/program_rig.h"

namespace qv {
namespace {

class Redial : public ::testing::Test, public test::ProgramRig {
 protected:
  void SetUp() override {
    start_terminal();
    s.dialing.modem_command = "ATDT";
    s.dialing.last_number = "555";
    s.dialing.last_name = left_field("BBS", kNameWidth);
    s.work.redial_delay = 3;
  }

  // A modem at the far end: each dial string echoed at once (or not), and
  // answered with the next result `after` ticks later, framed as a modem
  // frames it.
  void modem(std::vector<std::string> results, bool echo = true, double after = 150) {
    com1.on_send([this, results, echo, after, n = size_t{0}](std::string_view sent) mutable {
      if (sent != dial_string(s)) return;
      if (echo) com1.deliver(sent);
      if (n < results.size())
        com1.deliver_at_us(clock.now_us() + ticks_to_us(after), "\r\n" + results[n++] + "\r\n");
    });
  }
  // Alt-Q, and a key at the tick given (from now).
  void redial_until_key(double key_after_ticks) {
    status_seen.clear();
    clock.on_wait = [this] {
      if (status_seen.empty()) status_seen = row(25);
    };
    keys.extended(16).at_tick(clock.ticks() + key_after_ticks).type("k").now();
    settle(go(Step::LoopTop));
    clock.on_wait = nullptr;
  }
  std::vector<double> tone_ticks(int frequency) const {
    std::vector<double> at;
    for (const auto& t : sound.sounds)
      if (t.frequency == frequency) at.push_back(t.start_us * kTicksPerSecond / 1e6);
    return at;
  }
  int dials() const {
    int n = 0;
    for (size_t at = com1.sent().find("ATDT555\r"); at != std::string::npos;
         at = com1.sent().find("ATDT555\r", at + 1))
      ++n;
    return n;
  }

  std::string status_seen;
};

const char* const kConnected = R"(===REDIALING BBS                      at 12:00:00
ATDT555


BUSY

===REDIALING BBS                      at 12:00:13
ATDT555


CONNECT 300


===CONNECTED WITH BBS










 ^PrtSc=prnt  Alt- T=tran R=recv V=view D=dial E=echo M=mesg X=exit <Home>=Help
)";

TEST_F(Redial, BeforeAnyCallThereIsNothingToRedial) {
  s.dialing.last_number.clear();
  screen_clear(dev);
  screen_locate(dev, 4, 1);
  keys.extended(16);
  settle(go(Step::LoopTop));
  EXPECT_EQ(row(4) + "\n" + row(5) + "\n" + row(6), "(nothing to redial)\n===Proceed ...\n");
  EXPECT_EQ(sound.beeps(), 1);
  EXPECT_EQ(com1.sent(), "");

  s.dialing.last_number = "5551234";
  screen_clear(dev);
  screen_locate(dev, 4, 1);
  keys.extended(16).at_tick(clock.ticks() + 100).type(" ").now();
  settle(go(Step::LoopTop));
  EXPECT_EQ(row(1), "===REDIAL TERMINATED...back in terminal mode")
      << "a number to redial goes to the redial";
  EXPECT_EQ(com1.sent(), "ATDT5551234\r\r\r");
}

TEST_F(Redial, BusyThenConnectedWithTheAlarmUntilAKey) {
  modem({"BUSY", "CONNECT 300"});
  redial_until_key(2000);
  EXPECT_EQ(status_seen,
            "► Redialing...  *** HIT ANY KEY TO TERMINATE ***  (redial started at 12:00:00)");
  EXPECT_EQ(screen(), kConnected);
  EXPECT_EQ(com1.sent(), "ATDT555\rATDT555\r");
  EXPECT_EQ(tone_ticks(5000).size(), 2u) << "one short tone per attempt";
  std::vector<double> low = tone_ticks(600), high = tone_ticks(900);
  ASSERT_GT(low.size(), 10u);
  EXPECT_EQ(low.size(), high.size());
  EXPECT_NEAR(high[0] - low[0], 4, 0.01);
  EXPECT_NEAR(low[1] - low[0], 8, 0.01);
  EXPECT_LE(low.back(), clock.ticks()) << "the alarm ends with the key";
  EXPECT_NEAR(clock.ticks() - low.back(), 8, 8.01);
  // The call starts when the connect prompt is seen, within a tick before
  // the alarm's first tone (which may fall in the next second).
  auto time_at = [](double tick) {
    char text[16];
    std::snprintf(text, sizeof text, "12:00:%02d", static_cast<int>(tick / kTicksPerSecond));
    return std::string(text);
  };
  EXPECT_TRUE(s.dialing.call_start == time_at(low[0]) ||
              s.dialing.call_start == time_at(low[0] - 1))
      << s.dialing.call_start << " for a first tone at tick " << low[0];
  EXPECT_EQ(keys.pending(), 0u) << "the key that ends the alarm is taken";
}

// The echo glued to the result holds the dialing command: it is taken for
// the echo even though it also holds the connect prompt, and only the key
// ends the redial.
TEST_F(Redial, AnAnswerHoldingTheDialingCommandIsTheEcho) {
  com1.on_send([this](std::string_view sent) {
    if (sent == dial_string(s)) com1.deliver("ATDT555\r\r\nCONNECT 300\r\n");
  });
  redial_until_key(500);
  EXPECT_EQ(row(1), "===REDIAL TERMINATED...back in terminal mode");
  EXPECT_EQ(row(2), "===Proceed ...");
  EXPECT_EQ(com1.sent(), "ATDT555\r\r\r");
  EXPECT_EQ(s.dialing.call_start, "--");
  EXPECT_EQ(tone_ticks(600).size(), 0u);
}

// A dialing command of several modem commands (typed with the C/R
// substitute) comes back as its lines with the modem's answers between
// them, here in two answers: each is the echo, and the one dial connects
// without a second dial string sent into the call. An empty line in it (two
// carriage returns) marks no answer as the echo.
TEST_F(Redial, ADialingCommandOfSeveralLinesIsKnownByEachOfItsEchoedLines) {
  for (const char* command : {"ATZ\rATDT", "ATZ\r\rATDT"}) {
    SCOPED_TRACE(command);
    s.dialing.modem_command = command;
    com1.clear_sent();
    screen_clear(dev);
    com1.on_send([this](std::string_view sent) {
      if (sent != dial_string(s)) return;
      com1.deliver("ATZ\r\r\nOK\r\n");
      com1.deliver_at_us(clock.now_us() + ticks_to_us(100), "ATDT555\r");
      com1.deliver_at_us(clock.now_us() + ticks_to_us(250), "\r\nCONNECT 300\r\n");
    });
    redial_until_key(2000);
    EXPECT_EQ(dials(), 1);
    EXPECT_NE(screen().find("===CONNECTED WITH BBS"), std::string::npos);
  }
}

TEST_F(Redial, WithAnEmptyDialingCommandEveryAnswerIsTheEcho) {
  s.dialing.modem_command = "";
  com1.on_send([this](std::string_view sent) {
    if (sent == "555\r") com1.deliver_at_us(clock.now_us() + ticks_to_us(60), "\r\nCONNECT\r\n");
  });
  redial_until_key(1000);
  EXPECT_EQ(row(1), "===REDIAL TERMINATED...back in terminal mode");
  EXPECT_EQ(com1.sent(), "555\r\r\r");
}

TEST_F(Redial, WithAnEmptyConnectPromptTheFirstResultConnects) {
  s.work.connect_prompt = "";
  modem({"BUSY"});
  redial_until_key(1000);
  EXPECT_NE(screen().find("===CONNECTED WITH BBS"), std::string::npos);
  EXPECT_EQ(dials(), 1);
}

TEST_F(Redial, BitSevenIsClearedBeforeLooking) {
  modem({"\xc3\xcf\xce\xce\xc5\xc3\xd4 300"});
  redial_until_key(1000);
  EXPECT_NE(screen().find("\nCONNECT 300\n"), std::string::npos);
  EXPECT_NE(screen().find("===CONNECTED WITH BBS"), std::string::npos);
}

// A key in the pause between attempts ends the redial: no second dial.
TEST_F(Redial, AKeyBetweenAttemptsTerminates) {
  s.work.redial_delay = 20;
  modem({"NO CARRIER"});
  redial_until_key(200);
  EXPECT_EQ(dials(), 1);
  EXPECT_EQ(row(1), "===REDIAL TERMINATED...back in terminal mode");
  EXPECT_EQ(row(25).substr(0, 13), " ^PrtSc=prnt ");
  EXPECT_EQ(sound.beeps(), 1);
}

// The time from one attempt to the next: the listening (two pauses of
// 12000 / speed ticks and one more) and "Redial delay" - 1 cycles of 21.
class RedialTiming : public Redial {
 protected:
  double gap(const std::string& baud, int delay) {
    sound.sounds.clear();
    s.line.baud = baud;
    s.work.redial_delay = delay;
    modem({"BUSY", "CONNECT"}, false, 0);
    redial_until_key(3000);
    std::vector<double> at = tone_ticks(5000);
    return at.size() == 2 ? at[1] - at[0] : -1;
  }
};

TEST_F(RedialTiming, ThePauseBetweenAttemptsIsRedialDelayLessOneCycles) {
  double two = gap("300", 2);
  ASSERT_GT(two, 0);
  EXPECT_NEAR(gap("300", 20) - two, 18 * 21, 0.01);
  EXPECT_NEAR(gap("300", 1), two, 0.01) << "1 or less pauses one cycle";
  EXPECT_NEAR(gap("300", -5), two, 0.01);
}

TEST_F(RedialTiming, TheListeningPauseFollowsTheSpeed) {
  double at300 = gap("300", 2);
  EXPECT_NEAR(at300 - gap("1200", 2), 2 * (40 - 10), 0.01);
  EXPECT_NEAR(at300 - gap("19200", 2), 2 * (40 - 0.625), 0.01);
  EXPECT_NEAR(gap("", 2), at300, 0.01) << "a speed that is no number listens as 300";
  EXPECT_NEAR(gap("-1200", 2), at300, 0.01);
}

// With the line closed (an entry's parameters refused) the redial says so
// instead of failing on the closed line.
TEST_F(Redial, ALineThatIsNotOpenIsToldNotDialled) {
  line_close(dev);
  keys.extended(16);
  Next next = settle(go(Step::LoopTop));
  EXPECT_NE(next.step, Step::Exit);
  EXPECT_NE(screen().find("<<LINE NOT OPEN>>"), std::string::npos);
  EXPECT_NE(screen().find("===Proceed ..."), std::string::npos);
  EXPECT_EQ(com1.sent(), "");
}

// The port goes away while the redial listens: the recovery's alert, and
// row 25 no longer asking for a key to end a redial that has ended.
TEST_F(Redial, ALineThatGoesAwayEndsItWithTheHelpLineBack) {
  com1.on_send([this](std::string_view) { com1.fail_next_read(57, true); });
  keys.extended(16);
  Next next = settle(go(Step::LoopTop));
  EXPECT_NE(next.step, Step::Exit);
  EXPECT_NE(screen().find("<<>>"), std::string::npos);
  EXPECT_EQ(row(25),
            " ^PrtSc=prnt  Alt- T=tran R=recv V=view D=dial E=echo M=mesg X=exit <Home>=Help");
}

}  // namespace
}  // namespace qv
