// The modem as a line backend, against peers on 127.0.0.1 that the tests
// play themselves.

#include "devices/host/modem/emulated_modem.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>

#include "devices/host/modem/modem_peers.h"

namespace qv::modem {
namespace {

using test::connect_call;
using test::listen_loopback;
using test::ModemRig;
using test::Peer;

constexpr char IAC = '\xff', WILL = '\xfb', WONT = '\xfc', DO = '\xfd', DONT = '\xfe', SB = '\xfa',
               SE = '\xf0';
constexpr char BINARY = 0, ECHO = 1, SGA = 3, TTYPE = 24, NAWS = 31;
constexpr int64_t kSecond = 1000000;

std::string neg(char cmd, char opt) { return {IAC, cmd, opt}; }

// The bytes the most common faults mangle: IAC, CR (alone, before NUL, before
// LF), NUL, XON, XOFF, CAN, and everything else once.
std::string hostile_payload() {
  std::string p;
  for (int i = 0; i < 256; ++i) p += static_cast<char>(i);
  const char heavy[] = {'\xff', '\r', '\0', '\x11', '\x13', '\x18'};
  for (int i = 0; i < 2000; ++i) p += heavy[(i * 7 + i / 6) % 6];
  p += std::string("\r\0\r\n\xff\xff\xff\r\r\0\0", 11);
  return p;
}

std::string doubled_iac(const std::string& data) {
  std::string out;
  for (char c : data) {
    out += c;
    if (c == IAC) out += IAC;
  }
  return out;
}

// A telnet server that agrees to binary both ways.
Peer binary_telnet_call(ModemRig& rig, const test::Listener& l) {
  Peer peer = connect_call(rig, l);
  EXPECT_TRUE(rig.run_until([&] { return peer.got.size() >= 9; }, &peer));
  EXPECT_EQ(peer.take(), neg(WILL, BINARY) + neg(DO, BINARY) + neg(DO, SGA));
  peer.send(neg(DO, BINARY) + neg(WILL, BINARY) + neg(WILL, SGA));
  rig.settle(&peer);
  EXPECT_EQ(peer.take(), "");  // the answers to our own requests need none back
  return peer;
}

TEST(EmulatedModem, CommandsAnswerWithoutAnyCall) {
  ModemRig rig;
  rig.type("ATE1V1Q0\r");
  EXPECT_EQ(rig.take(), "ATE1V1Q0\r\r\nOK\r\n");
  rig.type("ATS7?\r");
  EXPECT_EQ(rig.take(), "ATS7?\r\r\n050\r\n\r\nOK\r\n");
}

TEST(EmulatedModem, ConnectComesOnlyAfterTheHold) {
  ModemRig rig({}, 1200);
  test::Listener l = listen_loopback();
  rig.type("ATDT 127.0.0.1:" + std::to_string(l.port) + "\r");
  Peer peer = rig.answer(l);
  ASSERT_TRUE(peer.fd);
  rig.settle(&peer);
  EXPECT_EQ(rig.take(), "ATDT 127.0.0.1:" + std::to_string(l.port) + "\r");
  EXPECT_GT(rig.modem->next_deadline_us(), rig.clock.now_us());
  rig.clock.advance_us(dial_hold_us(1200) - 1);
  rig.modem->service();
  EXPECT_EQ(rig.take(), "");
  rig.clock.advance_us(1);
  rig.modem->service();
  EXPECT_EQ(rig.take(), "\r\nCONNECT 1200\r\n");
}

TEST(EmulatedModem, HostilePayloadPassesBothWaysOverTelnetBinary) {
  ModemRig rig;
  test::Listener l = listen_loopback();
  Peer peer = binary_telnet_call(rig, l);
  ASSERT_TRUE(peer.fd);
  rig.take();
  std::string payload = hostile_payload();
  ASSERT_TRUE(peer.send(doubled_iac(payload)));
  ASSERT_TRUE(rig.run_until([&] { return rig.seen.size() >= payload.size(); }, &peer));
  rig.settle(&peer);
  EXPECT_EQ(rig.take(), payload);

  rig.type(payload);
  std::string wire = doubled_iac(payload);
  ASSERT_TRUE(rig.run_until([&] { return peer.got.size() >= wire.size(); }, &peer));
  rig.settle(&peer);
  EXPECT_EQ(peer.take(), wire);  // IAC doubled, CR and NUL untouched, nothing added
}

TEST(EmulatedModem, HostilePayloadPassesBothWaysOverRawTcp) {
  ModemRig rig;
  test::Listener l = listen_loopback();
  Peer peer = connect_call(rig, l, "=");
  ASSERT_TRUE(peer.fd);
  rig.take();
  std::string payload = hostile_payload();
  ASSERT_TRUE(peer.send(payload));
  ASSERT_TRUE(rig.run_until([&] { return rig.seen.size() >= payload.size(); }, &peer));
  rig.settle(&peer);
  EXPECT_EQ(rig.take(), payload);
  rig.type(payload);
  ASSERT_TRUE(rig.run_until([&] { return peer.got.size() >= payload.size(); }, &peer));
  rig.settle(&peer);
  EXPECT_EQ(peer.take(), payload);  // no negotiation, no escaping
}

TEST(EmulatedModem, NegotiationIsAnsweredOnceAndNeverShown) {
  ModemRig rig;
  test::Listener l = listen_loopback();
  Peer peer = connect_call(rig, l);
  ASSERT_TRUE(peer.fd);
  rig.take();
  rig.settle(&peer);
  peer.take();
  peer.send(neg(DO, TTYPE) + neg(DO, NAWS) + neg(WILL, ECHO) + neg(DO, 99) + neg(WILL, 98) +
            std::string{IAC, SB, TTYPE, 1, IAC, SE} + neg(DONT, BINARY) + neg(WONT, BINARY));
  rig.settle(&peer);
  std::string expected = neg(WILL, TTYPE) + neg(WILL, NAWS) +
                         std::string{IAC, SB, NAWS, 0, 80, 0, 25, IAC, SE} + neg(DO, ECHO) +
                         neg(WONT, 99) + neg(DONT, 98) + std::string{IAC, SB, TTYPE, 0} + "ANSI" +
                         std::string{IAC, SE};
  EXPECT_EQ(peer.take(), expected);
  // The server agrees with the refusals; nothing more must follow.
  peer.send(neg(WONT, 98) + neg(DONT, 99));
  rig.settle(&peer);
  EXPECT_EQ(peer.take(), "");
  EXPECT_EQ(rig.take(), "");
}

TEST(EmulatedModem, NonBinaryServerGetsCrNulAndItsCrNulIsUndone) {
  ModemRig rig;
  test::Listener l = listen_loopback();
  Peer peer = connect_call(rig, l);
  ASSERT_TRUE(peer.fd);
  rig.take();
  peer.send(neg(DONT, BINARY) + neg(WONT, BINARY) + neg(WILL, SGA) + neg(WILL, ECHO) +
            std::string("login:\r\0ok\r\n\xff\xff", 14));
  rig.settle(&peer);
  EXPECT_EQ(rig.take(), "login:\rok\r\n\xff");
  peer.take();
  rig.type(std::string("me\r\xff", 4));
  rig.settle(&peer);
  EXPECT_EQ(peer.take(), std::string("me\r\0\xff\xff", 6));
}

TEST(EmulatedModem, TelnetCommandsSplitAcrossReads) {
  ModemRig rig;
  test::Listener l = listen_loopback();
  Peer peer = binary_telnet_call(rig, l);
  ASSERT_TRUE(peer.fd);
  rig.take();
  const std::string parts[] = {"a" + std::string(1, IAC), std::string(1, IAC) + "b" + IAC,
                               std::string{DO},           std::string{99, IAC, SB, TTYPE},
                               std::string{1, IAC},       std::string{SE} + "c"};
  for (const auto& part : parts) {
    peer.send(part);
    rig.settle(&peer);  // the modem has read this part before the next is sent
  }
  EXPECT_EQ(rig.take(),
            "a\xff"
            "bc");
  std::string replies =
      neg(WONT, 99) + std::string{IAC, SB, TTYPE, 0} + "ANSI" + std::string{IAC, SE};
  EXPECT_EQ(peer.take(), replies);
}

// A telnet server sends its Data Mark as TCP urgent data (telnetd after an
// interrupt, and after every rx or sx run). Read in its place in the stream,
// it is a telnet command like any other and never reaches the screen.
TEST(EmulatedModem, UrgentDataIsReadInPlaceAndTheDataMarkIsNotShown) {
  ModemRig rig;
  test::Listener l = listen_loopback();
  Peer peer = binary_telnet_call(rig, l);
  ASSERT_TRUE(peer.fd);
  rig.take();
  ASSERT_TRUE(peer.send("^C"));
  const char mark[] = {IAC, '\xf2'};
  ASSERT_EQ(::send(peer.fd.fd, mark, sizeof mark, MSG_OOB | MSG_NOSIGNAL), 2);
  ASSERT_TRUE(peer.send("\r\n$ "));
  ASSERT_TRUE(rig.run_until([&] { return rig.seen.size() >= 6; }, &peer));
  rig.settle(&peer);
  EXPECT_EQ(rig.take(), "^C\r\n$ ");
}

TEST(EmulatedModem, BreakGoesToATelnetHostAsBreak) {
  ModemRig rig;
  test::Listener l = listen_loopback();
  Peer peer = binary_telnet_call(rig, l);
  ASSERT_TRUE(peer.fd);
  rig.modem->set_line_control(0x43);  // break on: one BREAK
  rig.modem->set_line_control(0x43);
  rig.modem->set_line_control(0x03);  // break off: nothing
  rig.settle(&peer);
  std::string brk{IAC, '\xf3'};
  EXPECT_EQ(peer.take(), brk);
}

TEST(EmulatedModem, HostThatCompressesUnaskedIsCutOff) {
  ModemRig rig;
  test::Listener l = listen_loopback();
  Peer peer = binary_telnet_call(rig, l);
  ASSERT_TRUE(peer.fd);
  rig.take();
  peer.send("last" + std::string{IAC, SB, 86, IAC, SE} + std::string(64, '\x55'));
  ASSERT_TRUE(rig.run_until([&] { return rig.seen == "last"; }, &peer));
  rig.clock.advance_us(kSecond * 14 / 10);
  rig.settle(&peer);
  EXPECT_EQ(rig.take(), "last\r\nNO CARRIER\r\n");
  ASSERT_TRUE(rig.run_until([&] { return peer.closed; }, &peer));
}

TEST(EmulatedModem, BusyWhenNobodyListens) {
  ModemRig rig;
  rig.type("ATDT 127.0.0.1:" + std::to_string(test::closed_port()) + "\r");
  rig.settle();
  EXPECT_TRUE(rig.take().ends_with("\r"));  // the echo alone so far
  rig.pass_hold();
  ASSERT_TRUE(rig.run_until([&] { return rig.seen.find("BUSY") != std::string::npos; }));
  EXPECT_EQ(rig.take(), "\r\nBUSY\r\n");
  rig.type("AT\r");
  EXPECT_EQ(rig.take(), "AT\r\r\nOK\r\n");
}

TEST(EmulatedModem, RemoteHangUpGivesItsLastWordsThenNoCarrierOnce) {
  ModemRig rig;
  test::Listener l = listen_loopback();
  Peer peer = connect_call(rig, l, "=");
  ASSERT_TRUE(peer.fd);
  rig.take();
  peer.send("Goodbye!\x06");
  peer.fd.reset();
  // The last words alone, and NO CARRIER once the carrier has been gone for
  // S10 (14) tenths of a second.
  ASSERT_TRUE(rig.run_until([&] { return rig.seen == "Goodbye!\x06"; }));
  rig.settle();
  EXPECT_EQ(rig.take(), "Goodbye!\x06");
  EXPECT_GE(rig.modem->next_deadline_us(), 0);
  rig.clock.advance_us(kSecond * 14 / 10 - 1);
  rig.settle();
  EXPECT_EQ(rig.take(), "");
  rig.clock.advance_us(1);
  rig.settle();
  EXPECT_EQ(rig.take(), "\r\nNO CARRIER\r\n");
  rig.type("hello");  // command mode now: echoed, not sent
  EXPECT_EQ(rig.take(), "hello");
}

TEST(EmulatedModem, EscapeKeepsTheCallAndAtoResumesIt) {
  ModemRig rig;
  test::Listener l = listen_loopback();
  Peer peer = connect_call(rig, l, "=");
  ASSERT_TRUE(peer.fd);
  rig.take();
  rig.clock.advance_us(kSecond + 1);
  rig.type("+++");
  rig.clock.advance_us(kSecond + 1);
  rig.modem->service();
  EXPECT_EQ(rig.take(), "\r\nOK\r\n");
  peer.send("while away");  // kept for the computer until it goes back online
  rig.settle(&peer);
  rig.type("ATI\r");
  EXPECT_EQ(rig.take(), "ATI\r\r\nQUORVIN telnet modem\r\n\r\nOK\r\n");
  rig.type("ATO\r");
  EXPECT_EQ(rig.take(), "ATO\r\r\nCONNECT 2400\r\nwhile away");
  rig.type("back");
  rig.settle(&peer);
  EXPECT_EQ(peer.take(), "+++back");

  rig.clock.advance_us(kSecond + 1);
  rig.type("+++");
  rig.clock.advance_us(kSecond + 1);
  rig.modem->service();
  rig.type("ATH\r");
  EXPECT_EQ(rig.take(), "\r\nOK\r\nATH\r\r\nOK\r\n");
  ASSERT_TRUE(rig.run_until([&] { return peer.closed; }, &peer));
  rig.settle();
  EXPECT_EQ(rig.take(), "");  // a hang-up of our own is no lost carrier
}

// DTR down ends a call as the host closing it would: the host sees the end
// at once, its last words come through, and NO CARRIER once S10 has passed.
TEST(EmulatedModem, DtrDownEndsTheCallAsTheHostClosingItWould) {
  struct Case {
    const char* name;
    const char* marker;  // plain TCP or telnet
    bool escaped;        // in command mode after +++, the call kept
  };
  for (const Case& c : {Case{"tcp", "=", false}, Case{"telnet", "", false},
                        Case{"kept after the escape", "=", true}}) {
    SCOPED_TRACE(c.name);
    ModemRig rig;
    test::Listener l = listen_loopback();
    Peer peer = *c.marker ? connect_call(rig, l, c.marker) : binary_telnet_call(rig, l);
    ASSERT_TRUE(peer.fd);
    if (c.escaped) {
      rig.clock.advance_us(kSecond + 1);
      rig.type("+++");
      rig.clock.advance_us(kSecond + 1);
      rig.modem->service();
    }
    rig.take();
    EXPECT_EQ(rig.modem->call_state(), CallState::Up);
    peer.send("last words");
    ASSERT_TRUE(test::wait_readable(rig));
    rig.modem->set_dtr(false);
    EXPECT_EQ(rig.modem->call_state(), CallState::None);
    ASSERT_TRUE(rig.run_until([&] { return peer.closed; }, &peer)) << "the host never saw the end";
    rig.modem->set_dtr(true);
    rig.settle();
    EXPECT_EQ(rig.take(), c.escaped ? "" : "last words");
    rig.clock.advance_us(kSecond * 14 / 10);
    rig.settle();
    EXPECT_EQ(rig.take(), "\r\nNO CARRIER\r\n");
    rig.type("ATO\r");  // nothing left to go back to
    EXPECT_EQ(rig.take(), "ATO\r\r\nNO CARRIER\r\n");
  }
}

TEST(EmulatedModem, DtrDownWhileDialingAbandonsTheCall) {
  ModemRig rig;
  test::Listener l = listen_loopback();
  EXPECT_EQ(rig.modem->call_state(), CallState::None);
  rig.type("ATDT =127.0.0.1:" + std::to_string(l.port) + "\r");
  Peer peer = rig.answer(l);
  ASSERT_TRUE(peer.fd);
  rig.settle(&peer);
  rig.take();
  EXPECT_EQ(rig.modem->call_state(), CallState::Up) << "a call being made counts";
  rig.modem->set_dtr(false);
  EXPECT_EQ(rig.take(), "\r\nNO CARRIER\r\n");
  EXPECT_EQ(rig.modem->call_state(), CallState::None);
  ASSERT_TRUE(rig.run_until([&] { return peer.closed; }, &peer));
  rig.modem->set_dtr(true);
  rig.pass_hold();
  rig.settle();
  EXPECT_EQ(rig.take(), "") << "the abandoned call said nothing more";
  rig.type("AT\r");
  EXPECT_EQ(rig.take(), "AT\r\r\nOK\r\n");
}

TEST(EmulatedModem, ACallTheHostHasClosedIsNoLongerUp) {
  ModemRig rig;
  test::Listener l = listen_loopback();
  Peer peer = connect_call(rig, l, "=");
  ASSERT_TRUE(peer.fd);
  rig.take();
  peer.fd.reset();
  ASSERT_TRUE(rig.run_until([&] { return rig.modem->call_state() == CallState::None; }));
  rig.modem->set_dtr(false);  // nothing to end: NO CARRIER still comes once
  rig.modem->set_dtr(true);
  rig.clock.advance_us(kSecond * 14 / 10);
  rig.settle();
  EXPECT_EQ(rig.take(), "\r\nNO CARRIER\r\n");
}

TEST(EmulatedModem, SevenDataBitsClearTheEighthBitBothWays) {
  ModemRig rig({}, 2400, 7);
  test::Listener l = listen_loopback();
  Peer peer = connect_call(rig, l, "=");
  ASSERT_TRUE(peer.fd);
  rig.take();
  peer.send("\xc1\xff\x0d");
  rig.settle(&peer);
  EXPECT_EQ(rig.take(), "A\x7f\r");
  rig.type("\xc2\x80");
  rig.settle(&peer);
  EXPECT_EQ(peer.take(), std::string("B\0", 2));

  rig.modem->set_line_control(0x03);  // 8 data bits: unchanged
  peer.send("\xc1\xff");
  rig.settle(&peer);
  EXPECT_EQ(rig.take(), "\xc1\xff");
  rig.type("\xc2\x80");
  rig.settle(&peer);
  EXPECT_EQ(peer.take(), "\xc2\x80");
  rig.modem->set_line_control(0x1A);  // 7 data bits, even parity
  peer.send("\xc3");
  rig.settle(&peer);
  EXPECT_EQ(rig.take(), "C");
}

TEST(EmulatedModem, NamesThatDoNotResolveGiveNoCarrier) {
  ModemOptions options;
  options.resolver = [](const std::string&, int) { return std::vector<SocketAddress>{}; };
  ModemRig rig(options);
  rig.type("ATDT nowhere.invalid\r");
  rig.pass_hold();  // the look-up may finish before or after the hold
  ASSERT_TRUE(rig.run_until([&] { return rig.seen.find("NO CARRIER") != std::string::npos; }));
  EXPECT_EQ(rig.take(), "ATDT nowhere.invalid\r\r\nNO CARRIER\r\n");
}

TEST(EmulatedModem, ResolvedNamesAreDialled) {
  test::Listener l = listen_loopback();
  ModemOptions options;
  options.resolver = [](const std::string& host, int port) {
    return host == "bbs.test" ? system_resolve("127.0.0.1", port) : std::vector<SocketAddress>{};
  };
  ModemRig rig(options);
  rig.type("ATDT bbs.test:" + std::to_string(l.port) + "\r");
  Peer peer = rig.answer(l);
  ASSERT_TRUE(peer.fd);
  rig.settle(&peer);
  rig.pass_hold();
  EXPECT_TRUE(rig.take().ends_with("\r\nCONNECT 2400\r\n"));
}

// A name with several addresses ("localhost": ::1 and 127.0.0.1) is tried
// address by address; only when every one refuses is the line busy.
TEST(EmulatedModem, EachAddressOfANameIsTriedInTurn) {
  test::Listener l = listen_loopback();  // on 127.0.0.1 only
  ModemOptions options;
  options.resolver = [](const std::string& host, int port) {
    std::vector<SocketAddress> all = system_resolve("127.0.0.2", port);
    if (host == "twice.test") {
      std::vector<SocketAddress> good = system_resolve("127.0.0.1", port);
      all.insert(all.end(), good.begin(), good.end());
    }
    return all;
  };
  ModemRig rig(options);
  rig.type("ATDT twice.test:" + std::to_string(l.port) + "\r");
  Peer peer = rig.answer(l);
  ASSERT_TRUE(peer.fd);
  rig.settle(&peer);
  rig.pass_hold();
  EXPECT_TRUE(rig.take().ends_with("\r\nCONNECT 2400\r\n"));

  ModemRig refused(options);
  refused.type("ATDT once.test:" + std::to_string(l.port) + "\r");
  refused.pass_hold();  // the look-up may finish before or after the hold
  ASSERT_TRUE(refused.run_until([&] { return refused.seen.find("BUSY") != std::string::npos; }));
  EXPECT_TRUE(refused.take().ends_with("\r\r\nBUSY\r\n"));
}

// A look-up that takes for ever must not hold up the computer: it can type
// (and so abandon the call) while the name is still being looked up.
TEST(EmulatedModem, TypingDuringASlowLookUpAbandonsTheCall) {
  auto release = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = release->get_future().share();
  ModemOptions options;
  options.resolver = [released](const std::string&, int) {
    released.wait();
    return std::vector<SocketAddress>{};
  };
  ModemRig rig(options);
  rig.type("ATDT slow.test\r");
  rig.settle();
  EXPECT_EQ(rig.take(), "ATDT slow.test\r");
  rig.type("x");
  EXPECT_EQ(rig.take(), "\r\nNO CARRIER\r\n");
  rig.type("AT\r");
  EXPECT_EQ(rig.take(), "AT\r\r\nOK\r\n");
  release->set_value();
  rig.clock.advance_us(60 * kSecond);
  rig.settle();
  EXPECT_EQ(rig.take(), "");  // the forgotten look-up says nothing when it ends
}

// A character that comes in the same write as the dial command abandons the
// call before it is made: the host is never called (a call made anyway would
// stay up unseen, its words held for the next call).
TEST(EmulatedModem, ACallAbandonedInTheDialingWriteIsNeverMade) {
  ModemRig rig;
  test::Listener l = listen_loopback();
  std::string number = "=127.0.0.1:" + std::to_string(l.port);
  rig.type("ATDT " + number + "\rx");
  EXPECT_EQ(rig.take(), "ATDT " + number + "\r\r\nNO CARRIER\r\n");
  rig.settle();
  rig.pass_hold();
  rig.settle();
  EXPECT_FALSE(accept_now(l)) << "the abandoned call reached the host";
  rig.type("AT\r");
  EXPECT_EQ(rig.take(), "AT\r\r\nOK\r\n");
}

TEST(EmulatedModem, TelephoneNumbersNeedThePhoneBook) {
  test::Listener l = listen_loopback();
  std::string book = ::testing::TempDir() + "qv_modem_book_" + std::to_string(::getpid()) + ".txt";
  std::ofstream(book) << "555-1234 = =127.0.0.1:" << l.port << "\n";
  ModemOptions options;
  options.phone_book = book;
  ModemRig rig(options);
  rig.type("ATDT 555-9999\r");
  rig.settle();
  rig.pass_hold();
  EXPECT_EQ(rig.take(), "ATDT 555-9999\r\r\nNO CARRIER\r\n");
  rig.type("ATDT 555-1234\r");
  Peer peer = rig.answer(l);
  ASSERT_TRUE(peer.fd);
  rig.settle(&peer);
  rig.pass_hold();
  EXPECT_EQ(rig.take(), "ATDT 555-1234\r\r\nCONNECT 2400\r\n");
  rig.settle(&peer);
  EXPECT_EQ(peer.take(), "");  // the book's raw marker: no negotiation
  std::remove(book.c_str());
}

TEST(EmulatedModem, FloodFromTheRemoteWaitsInTheSocket) {
  ModemRig rig;
  test::Listener l = listen_loopback();
  Peer peer = connect_call(rig, l, "=");
  ASSERT_TRUE(peer.fd);
  rig.take();
  std::string block(1 << 20, 'x');
  ssize_t sent = ::send(peer.fd.fd, block.data(), block.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  ASSERT_GT(sent, 128 * 1024);
  // Without anyone reading, the modem stops taking from the socket: it wants
  // no input and its descriptor drops out of the poll set but for readiness.
  for (int i = 0; i < 20; ++i) rig.modem->service();
  std::vector<pollfd> fds;
  rig.modem->add_poll_fds(fds);
  ASSERT_EQ(fds.size(), 1u);  // only "data ready for the computer"
  EXPECT_EQ(fds[0].events, POLLIN);
  ASSERT_TRUE(rig.run_until([&] { return rig.seen.size() >= static_cast<size_t>(sent); }));
  EXPECT_EQ(rig.seen, block.substr(0, static_cast<size_t>(sent)));
}

TEST(EmulatedModem, PacingDeliversAtTheLineSpeed) {
  ModemOptions options;
  options.pacing = true;
  ModemRig rig(options, 2400);  // 240 characters a second
  test::Listener l = listen_loopback();
  rig.type("ATDT =127.0.0.1:" + std::to_string(l.port) + "\r");
  for (int i = 0; i < 100; ++i) {  // the echo comes at the line speed too
    rig.clock.advance_us(10000);
    rig.modem->service();
  }
  Peer peer = rig.answer(l);
  ASSERT_TRUE(peer.fd);
  rig.settle(&peer);
  rig.pass_hold();
  for (int i = 0; i < 20; ++i) {
    rig.clock.advance_us(10000);
    rig.collect();
  }
  EXPECT_TRUE(rig.take().ends_with("CONNECT 2400\r\n"));

  peer.send(std::string(2000, 'y'));
  rig.settle(&peer);
  rig.take();
  size_t got = 0;
  for (int i = 0; i < 100; ++i) {  // one second in steps of 10 ms
    rig.clock.advance_us(10000);
    got += rig.take().size();
    int64_t next = rig.modem->next_deadline_us();
    EXPECT_TRUE(next < 0 || next > rig.clock.now_us());  // nothing to do before then
  }
  EXPECT_NEAR(static_cast<double>(got), 240.0, 240 * 0.02);

  rig.type(std::string(480, 'z'));
  EXPECT_FALSE(rig.modem->transmitter_empty());
  for (int i = 0; i < 100; ++i) {
    rig.clock.advance_us(10000);
    rig.modem->service();
  }
  rig.settle(&peer);
  EXPECT_NEAR(static_cast<double>(peer.take().size()), 240.0, 240 * 0.02);
}

}  // namespace
}  // namespace qv::modem
