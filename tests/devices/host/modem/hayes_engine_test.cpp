/*
 * Drives the modem engine through its free functions with a fake port and a hand-set clock, and
 * compares the exact bytes the computer would see. Typed bytes, call events and clock ticks go in;
 * terminal output, dialed numbers, remote data and hang-up counts come out of the port. Nothing
 * waits in real time: a deadline passes only when a test moves the time and ticks or feeds the
 * engine. The tests go from command lines through dialing and its hold to online data, the guarded
 * escape and the end of a call.
 */
#include "devices/host/modem/hayes_engine.h"

#include <gtest/gtest.h>

#include "devices/clock.h"
#include "devices/host/modem/fake_modem_port.h"

namespace qv::modem {
namespace {

using test::FakeModemPort;

constexpr int64_t kSecond = 1000000;

// One engine with its port and clock. Each helper passes the current time along and then takes the
// terminal output, so a test sees just the bytes caused by its last step.
struct Modem {
  HayesEngine e;
  FakeModemPort port;
  // Microseconds, starting at 0. A call dialed before the clock moves therefore has deadlines
  // equal to the bare durations, which the dialing tests rely on.
  int64_t now = 0;

  explicit Modem(long speed = 1200) {
    hayes_reset(e);
    hayes_set_speed(e, speed);
  }
  std::string type(std::string_view bytes) {
    hayes_terminal_input(e, bytes, now, port);
    return port.take_terminal();
  }
  // Takes an absolute time, not a step, so callers wanting a delay pass now plus the delay. Only
  // this helper runs the tick; assigning now directly moves the clock without giving the engine a
  // turn.
  std::string at(int64_t t) {
    now = t;
    hayes_tick(e, now, port);
    return port.take_terminal();
  }
  std::string event(CallEvent ev) {
    hayes_call_event(e, ev, now, port);
    return port.take_terminal();
  }
  // Dials and lets the remote answer at once; returns what the computer saw
  // after the hold.
  std::string connect(std::string_view command = "ATDT host\r") {
    // The outputs of the dial line and of the event are dropped here, so the echo is not part of
    // what is returned.
    type(command);
    event(CallEvent::Connected);
    return at(now + dial_hold_us(e.speed));
  }
};

// ---- Command mode ----------------------------------------------------------------

struct CommandCase {
  const char* line;    // what the computer sends
  const char* result;  // what the modem answers after its echo
};

// Results assume a newly reset modem. Commands on one line run from left to right: in ATS7=30S7?
// the register is set first and then read back as the three digits 030, followed by OK.
const CommandCase kCommands[] = {
    {"AT\r", "\r\nOK\r\n"},
    {"at\r", "\r\nOK\r\n"},
    {"ATE1V1Q0\r", "\r\nOK\r\n"},
    {"AT E1 V1 Q0\r", "\r\nOK\r\n"},
    {"ATH\r", "\r\nOK\r\n"},
    {"ATH0\r", "\r\nOK\r\n"},
    {"ATI\r", "\r\nQUORVIN telnet modem\r\n\r\nOK\r\n"},
    {"ATI0\r", "\r\nQUORVIN telnet modem\r\n\r\nOK\r\n"},
    {"ATI9\r", "\r\nERROR\r\n"},
    {"ATS7=30S7?\r", "\r\n030\r\n\r\nOK\r\n"},
    {"ATS12?\r", "\r\n050\r\n\r\nOK\r\n"},
    {"ATS2?\r", "\r\n043\r\n\r\nOK\r\n"},
    {"ATS7=256\r", "\r\nERROR\r\n"},
    {"ATS28=1\r", "\r\nERROR\r\n"},
    {"ATS3=200\r", "\r\nERROR\r\n"},
    {"ATS2=255\r", "\r\nOK\r\n"},  // the largest value of a register
    {"ATS2=256\r", "\r\nERROR\r\n"},
    {"ATS3=127\r", "\x7F\nOK\x7F\n"},  // the largest line character, framing its answer
    {"ATS3=128\r", "\r\nERROR\r\n"},
    {"xAT\r", "\r\nOK\r\n"},  // a stray key before AT is skipped
    {"  +at i\r", "\r\nQUORVIN telnet modem\r\n\r\nOK\r\n"},
    {"xATY\r", "\r\nERROR\r\n"},
    {"ATM1L2X4\r", "\r\nOK\r\n"},
    {"AT&C1&D2\r", "\r\nOK\r\n"},
    {"AT&F\r", "\r\nOK\r\n"},
    {"ATZ\r", "\r\nOK\r\n"},
    {"ATA\r", "\r\nNO CARRIER\r\n"},
    {"ATO\r", "\r\nNO CARRIER\r\n"},
    {"ATY\r", "\r\nERROR\r\n"},
    {"AT&Y\r", "\r\nERROR\r\n"},
    {"ATE2\r", "\r\nERROR\r\n"},
    {"ATV1Y\r", "\r\nERROR\r\n"},  // the bad command spoils the whole line
    {"hello\r", ""},               // no AT: a modem ignores the line
    {"\r", ""},
    {"A\r", ""},
};

TEST(HayesCommandMode, EachLineAnswersWithItsEchoFirst) {
  for (const auto& c : kCommands) {
    // A new modem for each row, because rows such as ATS3=127 change registers that would alter
    // the answers of the rows after them.
    Modem m;
    EXPECT_EQ(m.type(c.line), std::string(c.line) + c.result) << c.line;
  }
}

TEST(HayesCommandMode, EachLineAnswersAloneWithEchoOff) {
  for (const auto& c : kCommands) {
    Modem m;
    // Echo works as the bytes arrive, before the line runs, so the line that turns it off is
    // itself still echoed. For the same reason the row with ATE1 below shows no echo of its own.
    ASSERT_EQ(m.type("ATE0\r"), "ATE0\r\r\nOK\r\n");
    EXPECT_EQ(m.type(c.line), c.result) << c.line;
  }
}

TEST(HayesCommandMode, ResultFormsFollowVerboseAndQuiet) {
  Modem m;
  EXPECT_EQ(m.type("ATE0V0\r"), "ATE0V0\r0\r");  // echoed while echo was still on
  EXPECT_EQ(m.type("ATY\r"), "4\r");
  // Numeric form drops the CR LF in front of the information text as well as the words of the
  // result: 050, CR LF, then the code 0 and a CR.
  EXPECT_EQ(m.type("ATS7?\r"), "050\r\n0\r");  // information text still shows
  // Q1 already silences the answer to its own line, and Q0 further down already lets its own
  // answer through. Quiet covers result codes only, so ATI still prints its text.
  EXPECT_EQ(m.type("ATV1Q1\r"), "");
  EXPECT_EQ(m.type("ATY\r"), "");
  EXPECT_EQ(m.type("ATI\r"), "\r\nQUORVIN telnet modem\r\n");
  EXPECT_EQ(m.type("ATQ0\r"), "\r\nOK\r\n");
}

TEST(HayesCommandMode, ResetRestoresEchoResultsAndRegisters) {
  for (const char* reset : {"ATZ\r", "AT&F\r"}) {
    Modem m;
    m.type("ATE0V0S7=5S2=33\r");
    // Echo was off while this line was typed, so only the answer shows, and it is verbose again
    // because the reset comes before the answer.
    EXPECT_EQ(m.type(reset), "\r\nOK\r\n") << reset;  // answered as the reset modem answers
    EXPECT_EQ(m.type("ATS7?S2?\r"), "ATS7?S2?\r\r\n050\r\n\r\n043\r\n\r\nOK\r\n") << reset;
  }
}

TEST(HayesCommandMode, EditingRepeatAndLongLines) {
  Modem m;
  // The backspace echoes as back, space, back to wipe the Q from the screen, and the line that
  // runs is ATI.
  EXPECT_EQ(m.type("ATQ\bI\r"), "ATQ\b \bI\r\r\nQUORVIN telnet modem\r\n\r\nOK\r\n");
  EXPECT_EQ(m.type("\b"), "");  // nothing to rub out
  // A/ runs the last line again at the slash, without waiting for a CR. The lone backspace before
  // it has not disturbed the remembered line.
  EXPECT_EQ(m.type("A/"), "A/\r\nQUORVIN telnet modem\r\n\r\nOK\r\n");
  std::string long_line = "AT" + std::string(300, 'E') + "\r";
  std::string echoed = m.type(long_line);
  // Only the end is compared, which leaves open how much of an overlong line is echoed.
  EXPECT_TRUE(echoed.ends_with("\r\nERROR\r\n"));
  EXPECT_EQ(m.type("AT\r"), "AT\r\r\nOK\r\n");  // the next line is fresh
}

TEST(HayesCommandMode, ChangedLineCharactersFrameLinesAndResults) {
  Modem m;
  m.type("ATS3=10S4=13\r");         // the answer comes with the new ends already
  EXPECT_EQ(m.type("AT\r"), "AT");  // CR no longer ends a line
  // With S3 = 10 and S4 = 13 the first LF is the echo of the typed line end; LF CR then stands on
  // both sides of OK.
  EXPECT_EQ(m.type("\n"), "\n\n\rOK\n\r");
}

// ---- Dialing -----------------------------------------------------------------------

TEST(HayesDialing, NumberFollowsTheDialCommand) {
  // Everything after D is the number, less a leading T or P and the spaces around it. Commands
  // before D on the line run first, and a leading = stays in the number for the port to see. An
  // empty number is still dialed.
  const struct {
    const char* line;
    const char* number;
  } cases[] = {
      {"ATDT 127.0.0.1:2323\r", "127.0.0.1:2323"},
      {"ATDTbbs.example.org\r", "bbs.example.org"},
      {"atdp 555-1234 \r", "555-1234"},
      {"ATD bbs\r", "bbs"},
      {"ATE1DT=host:7\r", "=host:7"},
      {"ATD\r", ""},
      {"qATDT host:23\r", "host:23"},  // a stray key before the command
      {"A ATDT host\r", "host"},
  };
  for (const auto& c : cases) {
    Modem m;
    EXPECT_EQ(m.type(c.line), c.line);  // the echo, and no result yet
    ASSERT_EQ(m.port.dials.size(), 1u) << c.line;
    EXPECT_EQ(m.port.dials[0], c.number);
  }
}

TEST(HayesDialing, ResultWaitsForTheHoldThenComesOnce) {
  const struct {
    CallEvent event;
    const char* verbose;
    const char* numeric;
  } cases[] = {
      {CallEvent::Connected, "\r\nCONNECT 2400\r\n", "10\r"},
      {CallEvent::Busy, "\r\nBUSY\r\n", "7\r"},
      {CallEvent::NoCarrier, "\r\nNO CARRIER\r\n", "3\r"},
  };
  for (const auto& c : cases) {
    for (bool verbose : {true, false}) {
      Modem m(2400);
      m.type(verbose ? "ATV1\r" : "ATV0\r");
      m.type("ATDT host\r");
      int64_t hold = dial_hold_us(2400);
      // The outcome arrives 1000 us after dialing, yet the result is due at hold and not at 1000 +
      // hold: the hold counts from the dial command.
      m.now = 1000;
      EXPECT_EQ(m.event(c.event), "");
      EXPECT_EQ(m.at(hold - 1), "");
      EXPECT_EQ(m.at(hold), verbose ? c.verbose : c.numeric);
      EXPECT_EQ(m.at(hold + 10 * kSecond), "");
      EXPECT_EQ(m.event(c.event), "");  // a late second outcome changes nothing
    }
  }
}

TEST(HayesDialing, SlowAnswerComesWhenItComes) {
  Modem m(1200);
  m.type("ATDT host\r");
  // The hold is a minimum, not an added delay. Once it has run out, the event itself brings the
  // result without a tick; 20 s is also still inside the default S7 wait of 50 s.
  m.now = 20 * kSecond;
  EXPECT_EQ(m.event(CallEvent::Connected), "\r\nCONNECT 1200\r\n");
  EXPECT_TRUE(hayes_online(m.e));
}

TEST(HayesDialing, NoAnswerAfterTheWaitForCarrier) {
  Modem m;
  // The register is set before the dial on the same line, so the wait for this call is already 10
  // s: silent at 9999999 us, given up at 10000000 us.
  m.type("ATS7=10DT host\r");
  EXPECT_EQ(m.at(10 * kSecond - 1), "");
  EXPECT_EQ(m.port.hang_ups, 0);
  EXPECT_EQ(m.at(10 * kSecond), "\r\nNO ANSWER\r\n");
  EXPECT_EQ(m.port.hang_ups, 1);
  EXPECT_EQ(m.event(CallEvent::Connected), "");  // too late
  EXPECT_FALSE(hayes_online(m.e));
}

TEST(HayesDialing, AnyCharacterAbortsTheCallAndIsLost) {
  for (bool answered : {false, true}) {
    Modem m;
    m.type("ATDT host\r");
    if (answered) m.event(CallEvent::Connected);  // held, not yet shown
    // The first CR ends the call and is swallowed without an echo. The second arrives in command
    // mode, where it is echoed as an empty line and gets no result; hence the single CR at the
    // end.
    EXPECT_EQ(m.type("\r\r"), "\r\nNO CARRIER\r\n\r");
    EXPECT_EQ(m.port.hang_ups, 1);
    // 100 s is past both the hold and the default 50 s wait, so neither a held CONNECT nor a late
    // NO ANSWER may appear.
    EXPECT_EQ(m.at(100 * kSecond), "");
    EXPECT_EQ(m.type("AT\r"), "AT\r\r\nOK\r\n");
  }
}

// DTR dropped abandons a call being made, answered or not, as a typed
// character does; a call that is up, or none, is left to the port.
TEST(HayesDialing, DtrDroppedAbandonsOnlyACallBeingMade) {
  for (bool answered : {false, true}) {
    Modem m;
    m.type("ATDT host\r");
    if (answered) m.event(CallEvent::Connected);
    hayes_dtr_dropped(m.e, m.port);
    EXPECT_EQ(m.port.take_terminal(), "\r\nNO CARRIER\r\n");
    EXPECT_EQ(m.port.hang_ups, 1);
    EXPECT_EQ(m.at(100 * kSecond), "") << "no held result after it";
    EXPECT_FALSE(m.e.call_up);
  }
  Modem online;
  online.connect();
  hayes_dtr_dropped(online.e, online.port);
  EXPECT_EQ(online.port.take_terminal(), "");
  EXPECT_EQ(online.port.hang_ups, 0);
  EXPECT_TRUE(hayes_online(online.e));
  // The engine still counts the call as up after the DTR drop, so the loss of carrier is reported
  // when the port signals it.
  EXPECT_EQ(online.event(CallEvent::CarrierLost), "\r\nNO CARRIER\r\n");
  Modem idle;
  hayes_dtr_dropped(idle.e, idle.port);
  EXPECT_EQ(idle.port.take_terminal(), "");
  EXPECT_EQ(idle.type("AT\r"), "AT\r\r\nOK\r\n");
}

TEST(HayesDialing, DialingWithACallUpHangsItUpFirst) {
  Modem m;
  m.connect();
  m.now += 2 * kSecond;
  // Two seconds of quiet on each side exceed the default one-second guard, which brings the modem
  // back to command mode with the call kept.
  m.type("+++");
  m.at(m.now + 2 * kSecond);
  m.type("ATDT other\r");
  EXPECT_EQ(m.port.hang_ups, 1);
  EXPECT_EQ(m.port.dials.back(), "other");
}

// ---- Online -------------------------------------------------------------------------

TEST(HayesOnline, DataPassesUnchangedBothWays) {
  Modem m;
  ASSERT_EQ(m.connect(), "\r\nCONNECT 1200\r\n");
  // The length is given because the data holds a zero byte. Ten covers the nine bytes written and
  // the literal's closing zero, so the plus is not the last byte.
  std::string payload("AT\r\xff\x00\x11\x13\x18+", 10);
  EXPECT_EQ(m.type(payload), "");
  EXPECT_EQ(m.port.remote, payload);
}

TEST(HayesOnline, EscapeNeedsTheGuardTimeBeforeAndAfter) {
  const int64_t guard = kSecond;  // S12 = 50
  const struct {
    const char* name;
    int64_t before;  // quiet time before the first +
    const char* pluses;
    int64_t gap;  // between the pluses
    const char* after;
    bool escapes;
  } cases[] = {
      {"guarded", guard, "+++", 0, "", true},
      {"spaced pluses", guard, "+++", guard / 2, "", true},
      {"no guard before", guard / 2, "+++", 0, "", false},
      {"pluses too far apart", guard, "+++", guard + 1, "", false},
      {"four pluses", guard, "++++", 0, "", false},
      {"data right after", guard, "+++", 0, "x", false},
  };
  for (const auto& c : cases) {
    Modem m;
    m.connect();
    m.type("data");
    m.now += c.before;
    for (const char* p = c.pluses; *p; ++p) {
      m.type(std::string(1, *p));
      // The gap also passes after the last plus, so the spaced case has 1.5 guard times of quiet
      // behind it by the final tick.
      m.now += c.gap;
    }
    m.type(c.after);
    std::string seen = m.at(m.now + guard);
    EXPECT_EQ(seen, c.escapes ? "\r\nOK\r\n" : "") << c.name;
    EXPECT_EQ(hayes_online(m.e), !c.escapes) << c.name;
    // The pluses go to the remote as they come, even when they turn out to be an escape; the
    // engine does not hold them back.
    EXPECT_TRUE(m.port.remote.ends_with(std::string(c.pluses) + c.after)) << c.name;
  }
}

// What the computer writes at once arrives at one moment: the pluses alone
// after the guard escape, pluses with data around them in the same piece
// never do, however the piece ends.
TEST(HayesOnline, AnEscapeIsLookedForInWholePieces) {
  const int64_t guard = kSecond;
  const struct {
    const char* piece;
    bool escapes;
  } cases[] = {
      {"+++", true}, {"x+++", false}, {"+++x", false}, {"+x++", false}, {"++", false},
  };
  for (const auto& c : cases) {
    Modem m;
    m.connect();
    m.type("data");
    m.now += guard;
    m.type(c.piece);
    EXPECT_EQ(m.at(m.now + guard), c.escapes ? "\r\nOK\r\n" : "") << c.piece;
    EXPECT_TRUE(m.port.remote.ends_with(c.piece)) << c.piece;
  }
}

TEST(HayesOnline, EscapeCharacterAndGuardComeFromTheRegisters) {
  Modem m;
  m.type("ATS2=33S12=10\r");
  m.connect();
  // S12 counts fiftieths of a second: 10 gives 200000 us, exactly the quiet left here before and
  // after the three characters with code 33.
  m.now += kSecond / 5;
  m.type("!!!");
  EXPECT_EQ(m.at(m.now + kSecond / 5), "\r\nOK\r\n");
  Modem off;
  off.type("ATS2=200\r");  // above 127: no escape at all
  off.connect();
  off.now += 2 * kSecond;
  off.type(std::string(3, static_cast<char>(200)));
  EXPECT_EQ(off.at(off.now + 2 * kSecond), "");
}

TEST(HayesOnline, CommandModeKeepsTheCallUntilHangUp) {
  Modem m;
  m.connect();
  m.now += 2 * kSecond;
  m.type("+++");
  ASSERT_EQ(m.at(m.now + 2 * kSecond), "\r\nOK\r\n");
  EXPECT_EQ(m.type("ATI\r"), "ATI\r\r\nQUORVIN telnet modem\r\n\r\nOK\r\n");
  EXPECT_EQ(m.port.remote, "+++");  // commands do not reach the remote
  // Going back online repeats the CONNECT message at once, with no dial hold.
  EXPECT_EQ(m.type("ATO\r"), "ATO\r\r\nCONNECT 1200\r\n");
  EXPECT_TRUE(hayes_online(m.e));
  m.type("more");
  EXPECT_EQ(m.port.remote, "+++more");
  m.now += 2 * kSecond;
  m.type("+++");
  m.at(m.now + 2 * kSecond);
  EXPECT_EQ(m.type("ATH\r"), "ATH\r\r\nOK\r\n");
  EXPECT_EQ(m.port.hang_ups, 1);
  EXPECT_EQ(m.type("ATO\r"), "ATO\r\r\nNO CARRIER\r\n");
  EXPECT_EQ(m.event(CallEvent::CarrierLost), "");  // after a hang-up nothing more
}

TEST(HayesOnline, CarrierLossIsReportedOnce) {
  Modem m;
  m.connect();
  EXPECT_EQ(m.event(CallEvent::CarrierLost), "\r\nNO CARRIER\r\n");
  EXPECT_EQ(m.event(CallEvent::CarrierLost), "");
  EXPECT_FALSE(hayes_online(m.e));
  EXPECT_EQ(m.type("AT\r"), "AT\r\r\nOK\r\n");

  Modem kept;  // carrier lost while in command mode with the call kept
  kept.connect();
  kept.now += 2 * kSecond;
  kept.type("+++");
  kept.at(kept.now + 2 * kSecond);
  EXPECT_EQ(kept.event(CallEvent::CarrierLost), "\r\nNO CARRIER\r\n");
  EXPECT_EQ(kept.type("ATO\r"), "ATO\r\r\nNO CARRIER\r\n");
}

TEST(HayesOnline, ResetHangsUp) {
  Modem m;
  m.connect();
  m.now += 2 * kSecond;
  m.type("+++");
  m.at(m.now + 2 * kSecond);
  EXPECT_EQ(m.type("ATZ\r"), "ATZ\r\r\nOK\r\n");
  EXPECT_EQ(m.port.hang_ups, 1);
  // hayes_online is already false in command mode with a call kept, so the flag itself is checked
  // to show that the call is gone.
  EXPECT_FALSE(m.e.call_up);
}

TEST(HayesResults, ConnectCodesFollowTheSpeed) {
  const struct {
    long speed;
    // 110 shares code 1 with 300 in numeric form, while the verbose result still names the real
    // speed.
    const char* numeric;
  } cases[] = {{300, "1\r"}, {1200, "5\r"}, {2400, "10\r"}, {9600, "12\r"}, {110, "1\r"}};
  for (const auto& c : cases) {
    Modem m(c.speed);
    m.type("ATV0\r");
    EXPECT_EQ(m.connect(), c.numeric) << c.speed;
    Modem v(c.speed);
    EXPECT_EQ(v.connect(), "\r\nCONNECT " + std::to_string(c.speed) + "\r\n");
  }
}

}  // namespace
}  // namespace qv::modem
