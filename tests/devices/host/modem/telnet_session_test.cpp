#include "devices/host/modem/telnet_session.h"

#include <gtest/gtest.h>

#include <string>

namespace qv::modem {
namespace {

constexpr char IAC = '\xff', WILL = '\xfb', WONT = '\xfc', DO = '\xfd', DONT = '\xfe', SB = '\xfa',
               SE = '\xf0';
constexpr char BINARY = 0, ECHO = 1, SGA = 3, TTYPE = 24, NAWS = 31;

std::string neg(char cmd, char opt) { return {IAC, cmd, opt}; }

struct Session {
  std::unique_ptr<TelnetSession> s = open_telnet_session();

  std::string take_net() {
    std::string out;
    out.swap(s->to_net);
    return out;
  }
  std::string take_data() {
    std::string out;
    out.swap(s->data);
    return out;
  }
  void receive(const std::string& bytes) { telnet_session_receive(*s, bytes.data(), bytes.size()); }
  // Brings both directions into binary mode, as a server that agrees would.
  void agree_binary() {
    receive(neg(DO, BINARY) + neg(WILL, BINARY) + neg(WILL, SGA));
    take_net();
  }
};

TEST(TelnetSession, OpensAskingForBinaryAndSuppressGoAhead) {
  Session t;
  EXPECT_EQ(t.take_net(), neg(WILL, BINARY) + neg(DO, BINARY) + neg(DO, SGA));
  t.agree_binary();
  EXPECT_TRUE(t.s->binary_local);
  EXPECT_TRUE(t.s->binary_remote);
}

TEST(TelnetSession, AnswersEachOptionOnceAndNeverLoops) {
  Session t;
  t.take_net();
  const struct {
    std::string from_server;
    std::string reply;
  } cases[] = {
      {neg(WILL, ECHO), neg(DO, ECHO)},
      {neg(DO, ECHO), neg(WONT, ECHO)},
      {neg(DO, TTYPE), neg(WILL, TTYPE)},
      {neg(DO, NAWS), neg(WILL, NAWS) + std::string{IAC, SB, NAWS, 0, 80, 0, 25, IAC, SE}},
      {std::string{IAC, SB, TTYPE, 1, IAC, SE},
       std::string{IAC, SB, TTYPE, 0} + "ANSI" + std::string{IAC, SE}},
      {neg(DO, 99), neg(WONT, 99)},
      {neg(WILL, 98), neg(DONT, 98)},
      {neg(WONT, 98), ""},  // agreeing with our refusal needs no answer
      {neg(DONT, 99), ""},
      {neg(WILL, ECHO), ""},  // already on
      {neg(WILL, SGA) + neg(DO, SGA), neg(WILL, SGA)},
  };
  for (const auto& c : cases) {
    t.receive(c.from_server);
    EXPECT_EQ(t.take_net(), c.reply);
    EXPECT_EQ(t.take_data(), "");  // negotiation never shows as data
  }
}

// In ANSI mode the remote has 24 rows: a host that asked for the window
// size hears of each change; one that did not hears nothing.
TEST(TelnetSession, TheWindowSizeFollowsTheRowsOnceAsked) {
  Session t;
  t.take_net();
  telnet_session_window(*t.s, 24);
  EXPECT_EQ(t.take_net(), "");
  t.receive(neg(DO, NAWS));
  EXPECT_EQ(t.take_net(), (neg(WILL, NAWS) + std::string{IAC, SB, NAWS, 0, 80, 0, 24, IAC, SE}));
  telnet_session_window(*t.s, 25);
  EXPECT_EQ(t.take_net(), (std::string{IAC, SB, NAWS, 0, 80, 0, 25, IAC, SE}));
  telnet_session_window(*t.s, 25);
  EXPECT_EQ(t.take_net(), "");
}

TEST(TelnetSession, DoubledIacAndCommandsSplitAcrossReads) {
  Session t;
  t.agree_binary();
  // Every place a command can be cut in two.
  std::string stream = std::string("a") + IAC + IAC + "b" + neg(WILL, 77) + "c" +
                       std::string{IAC, SB, TTYPE, 1, IAC, SE} + "d";
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    Session split;
    split.agree_binary();
    split.receive(stream.substr(0, cut));
    split.receive(stream.substr(cut));
    EXPECT_EQ(split.take_data(), std::string("a\xff") + "bcd") << "cut at " << cut;
    std::string reply =
        neg(DONT, 77) + std::string{IAC, SB, TTYPE, 0} + "ANSI" + std::string{IAC, SE};
    EXPECT_EQ(split.take_net(), reply) << "cut at " << cut;
  }
}

TEST(TelnetSession, CarriageReturnOutsideBinary) {
  Session t;
  t.receive(neg(DONT, BINARY) + neg(WONT, BINARY));
  t.take_net();
  ASSERT_FALSE(t.s->binary_local);
  // From the server: CR NUL is a lone CR, CR LF stays, even cut between reads.
  t.receive(std::string("A\r\0B\r\nC\r", 8));
  t.receive(std::string("\0D\0", 3));
  EXPECT_EQ(t.take_data(), std::string("A\rB\r\nC\rD\0", 9));
  // To the server: CR goes as CR NUL, IAC doubled.
  telnet_session_send(*t.s, std::string("X\rY\xff\r", 5));
  EXPECT_EQ(t.take_net(), std::string("X\r\0Y\xff\xff\r\0", 8));
}

TEST(TelnetSession, BinaryPassesCarriageReturnAndNulAsTheyAre) {
  Session t;
  t.agree_binary();
  std::string payload("\r\0\xff\r\n\x11\x13\x18", 8);
  t.receive(std::string("\r\0\xff\xff\r\n\x11\x13\x18", 9));
  EXPECT_EQ(t.take_data(), payload);
  telnet_session_send(*t.s, payload);
  EXPECT_EQ(t.take_net(), std::string("\r\0\xff\xff\r\n\x11\x13\x18", 9));
}

// A compressed stream we never agreed to must not be inflated into memory.
TEST(TelnetSession, UnaskedCompressionEndsTheSession) {
  Session t;
  t.agree_binary();
  std::string stream = "before" + std::string{IAC, SB, 86, IAC, SE};
  stream += std::string("\x78\x9c", 2) + std::string(2000, '\0');  // a zlib header and more
  t.receive(stream);
  EXPECT_TRUE(t.s->failed);
  EXPECT_EQ(t.take_data(), "before");
  t.receive("after");
  EXPECT_EQ(t.take_data(), "");
}

// A subnegotiation longer than the parser keeps is dropped whole, however it
// is cut into reads; the call goes on after its IAC SE.
TEST(TelnetSession, OverlongSubnegotiationNeverBecomesData) {
  for (size_t cut : {size_t{1}, size_t{1000}, size_t{70000}}) {
    Session t;
    t.agree_binary();
    std::string stream = "before" + std::string{IAC, SB, TTYPE} + std::string(60000, 'z');
    stream += std::string{IAC, SE} + "after" + neg(DO, 99);
    std::string data;
    for (size_t at = 0; at < stream.size(); at += cut) {
      t.receive(stream.substr(at, cut));
      data += t.take_data();
    }
    EXPECT_TRUE(data == "beforeafter") << data.size() << " bytes of data in reads of " << cut;
    EXPECT_FALSE(t.s->failed);
    EXPECT_EQ(t.take_net(), neg(WONT, 99));
  }
}

TEST(TelnetSession, BreakGoesAsTelnetBreak) {
  Session t;
  t.take_net();
  telnet_session_break(*t.s);
  std::string brk{IAC, '\xf3'};
  EXPECT_EQ(t.take_net(), brk);
}

}  // namespace
}  // namespace qv::modem
