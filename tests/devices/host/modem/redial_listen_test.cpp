// The redial loop listens after each dial in two pauses of 12000 / speed ticks
// (and one tick more), and takes an answer that holds the dialing command for
// the modem's echo. A result that reaches the line before the second look is
// glued to the echo and lost; these tests run that listening, with the real
// pauses on the virtual clock, against the modem's interpreter.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/devices.h"
#include "devices/host/modem/fake_modem_port.h"
#include "devices/host/modem/hayes_engine.h"
#include "support/virtual_clock.h"

namespace qv::modem {
namespace {

constexpr const char* kDialCommand = "ATDT";

struct RedialListener {
  qv::test::VirtualClock clock;
  Devices dev;
  HayesEngine e;
  test::FakeModemPort port;
  long speed;
  int64_t answer_at_us;  // when the remote's outcome reaches the modem
  CallEvent outcome;
  bool answered = false;

  RedialListener(long s, int64_t answer_at, CallEvent ev)
      : speed(s), answer_at_us(answer_at), outcome(ev) {
    dev.clock = &clock;
    hayes_reset(e);
    hayes_set_speed(e, speed);
  }

  // What line_read(line_waiting()) would give now.
  std::string read_line() {
    int64_t now = clock.now_us();
    if (!answered && now >= answer_at_us) {
      answered = true;
      hayes_call_event(e, outcome, now, port);
    }
    hayes_tick(e, now, port);
    return port.take_terminal();
  }

  void pause() {
    tone(dev, 32767, 12000.0 / static_cast<double>(speed));
    tone(dev, 32767, 1);
  }

  // One attempt: the beep, the dial string, then listening until an answer
  // without the dialing command in it (bounded).
  std::vector<std::string> attempt() {
    tone(dev, 5000, 2);
    hayes_terminal_input(e, std::string(kDialCommand) + "bbs.example.org\r", clock.now_us(), port);
    std::string early = read_line();  // an outcome known at once reaches the engine now
    std::vector<std::string> answers;
    for (int pass = 0; pass < 500; ++pass) {
      pause();
      std::string first = early + read_line();
      early.clear();
      if (first.empty()) continue;
      pause();
      std::string answer = first + read_line();
      answers.push_back(answer);
      if (answer.find(kDialCommand) == std::string::npos) break;
    }
    return answers;
  }
};

TEST(RedialListening, EchoAndResultArriveAsTwoAnswersAtEverySpeed) {
  const long speeds[] = {110, 300, 1200, 2400, 4800, 9600, 19200};
  for (long speed : speeds) {
    int64_t hold = dial_hold_us(speed);
    for (int64_t answer_at :
         {int64_t{0}, ticks_to_us(1), hold / 2, hold - 1, hold + ticks_to_us(7)}) {
      RedialListener r(speed, answer_at, CallEvent::Connected);
      std::vector<std::string> answers = r.attempt();
      std::string label = std::to_string(speed) + " bps, answer at " + std::to_string(answer_at);
      ASSERT_EQ(answers.size(), 2u) << label;
      EXPECT_EQ(answers[0], "ATDTbbs.example.org\r") << label;
      EXPECT_EQ(answers[1], "\r\nCONNECT " + std::to_string(speed) + "\r\n") << label;
    }
  }
}

TEST(RedialListening, FailuresAreSeenAsAnswersOfTheirOwn) {
  for (CallEvent ev : {CallEvent::Busy, CallEvent::NoCarrier}) {
    for (long speed : {300L, 2400L}) {
      RedialListener r(speed, 0, ev);
      std::vector<std::string> answers = r.attempt();
      ASSERT_EQ(answers.size(), 2u);
      EXPECT_EQ(answers[1], ev == CallEvent::Busy ? "\r\nBUSY\r\n" : "\r\nNO CARRIER\r\n");
    }
  }
}

TEST(RedialListening, WithoutEchoTheResultIsTheFirstAnswer) {
  RedialListener r(1200, 0, CallEvent::Connected);
  hayes_terminal_input(r.e, "ATE0\r", 0, r.port);
  r.port.take_terminal();
  std::vector<std::string> answers = r.attempt();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0], "\r\nCONNECT 1200\r\n");
}

// The redial gives up with two carriage returns: the first abandons the call.
TEST(RedialListening, TerminatingCarriageReturnsLeaveAQuietModem) {
  RedialListener r(300, ticks_to_us(100000), CallEvent::Connected);
  hayes_terminal_input(r.e, "ATDT bbs\r", 0, r.port);
  r.pause();
  EXPECT_EQ(r.read_line(), "ATDT bbs\r");
  hayes_terminal_input(r.e, "\r\r", r.clock.now_us(), r.port);
  EXPECT_EQ(r.port.take_terminal(), "\r\nNO CARRIER\r\n\r");
  EXPECT_EQ(r.port.hang_ups, 1);
  r.clock.advance_ticks(2000);
  EXPECT_EQ(r.read_line(), "");
  EXPECT_FALSE(hayes_online(r.e));
}

}  // namespace
}  // namespace qv::modem
