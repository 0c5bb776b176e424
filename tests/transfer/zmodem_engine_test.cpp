#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/batch_link.h"
#include "transfer/zmodem_receiver.h"
#include "transfer/zmodem_sender.h"

namespace qv::zmodem {
namespace {

using batch::Ended;
using test::BatchFile;
using test::LinkOptions;
using test::LinkResult;
using test::pseudo_random_bytes;

std::string control_heavy(size_t n) {
  std::string s = pseudo_random_bytes(n, 99);
  const std::string special("\x18\x10\x11\x13\x90\x91\x93\x98\r\x8d@\xc0\xff\x7f\0", 15);
  for (size_t i = 0; i < s.size(); i += 2)
    s[i] = special[static_cast<uint8_t>(s[i]) % special.size()];
  return s;
}

LinkResult send_files(const std::vector<BatchFile>& files, LinkOptions o = {},
                      ReceiverOptions ro = {}, std::map<std::string, std::string> held = {}) {
  Receiver r;
  Sender x;
  receiver_begin(r, 0, ro);
  sender_begin(x, 0);
  return test::run_link(r, x, files, o, std::move(held));
}

void expect_received(const LinkResult& got, const std::vector<BatchFile>& files) {
  EXPECT_EQ(got.receiver_end, Ended::Complete);
  EXPECT_EQ(got.sender_end, Ended::Complete);
  EXPECT_TRUE(got.writes_in_order);
  ASSERT_EQ(got.offers.size(), files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(got.offers[i].name, files[i].name);
    EXPECT_EQ(got.offers[i].size, static_cast<int64_t>(files[i].bytes.size()));
    ASSERT_TRUE(got.files.count(files[i].name)) << files[i].name;
    EXPECT_TRUE(got.files.at(files[i].name) == files[i].bytes) << files[i].name;
  }
  EXPECT_EQ(got.files_complete, std::vector<bool>(files.size(), true));
}

TEST(ZmodemLink, FilesOfEverySizeAndByteGoAcross) {
  const std::vector<size_t> sizes = {0, 1, 1023, 1024, 1025, 33000, 200000};
  for (size_t n : sizes) {
    for (size_t piece : {size_t{1} << 20, size_t{7}}) {
      if (piece == 7 && n > 40000) continue;
      SCOPED_TRACE("size " + std::to_string(n) + " pieces " + std::to_string(piece));
      std::vector<BatchFile> files = {{"a.bin", pseudo_random_bytes(n, static_cast<uint32_t>(n))},
                                      {"b.bin", control_heavy(n)}};
      LinkOptions o;
      o.largest_piece = piece;
      expect_received(send_files(files, o), files);
    }
  }
}

TEST(ZmodemLink, CrcSixteenAndEscapingEverything) {
  std::vector<BatchFile> files = {{"c.bin", control_heavy(5000)}};
  ReceiverOptions ro;
  ro.escape_all = true;
  LinkResult got = send_files(files, {}, ro);
  expect_received(got, files);
  // After the receiver's ZRINIT asked for it, no raw control byte but ZDLE
  // and the XON that follows a ZCRCW goes out.
  Receiver r;
  Sender x;
  receiver_begin(r, 0, ro);
  sender_begin(x, 0);
  sender_input(x, r.to_send, 0);
  ASSERT_EQ(sender_needs(x), batch::SenderNeeds::NextFile);
  x.to_send.clear();
  batch::FileInfo info{"c.bin", 5000, 1, 5000};
  sender_next_file(x, info, 0);
  std::string zrpos;
  append_hex_header(zrpos, position_header(ZRPOS, 0));
  sender_input(x, zrpos, 0);
  sender_data(x, files[0].bytes, true, 0);
  for (char c : x.to_send) {
    auto b = static_cast<uint8_t>(c);
    if ((b & 0x60) == 0) {
      EXPECT_TRUE(b == kDle || b == 0x11) << int(b);
    }
  }
}

TEST(ZmodemLink, ABatchOfThreeWithOneSkipped) {
  std::vector<BatchFile> files = {{"one.txt", "first file\r\n"},
                                  {"two.txt", pseudo_random_bytes(3000, 2)},
                                  {"three.txt", pseudo_random_bytes(70000, 3)}};
  expect_received(send_files(files), files);

  LinkOptions o;
  o.decide = [](const batch::Offer& offer) -> int64_t { return offer.name == "two.txt" ? -1 : 0; };
  LinkResult got = send_files(files, o);
  EXPECT_EQ(got.receiver_end, Ended::Complete);
  EXPECT_EQ(got.offers.size(), 3u);
  EXPECT_EQ(got.files.at("one.txt"), files[0].bytes);
  EXPECT_EQ(got.files.at("three.txt"), files[2].bytes);
  EXPECT_TRUE(got.files["two.txt"].empty());
  EXPECT_EQ(got.files_sent, (std::vector<bool>{true, false, true}));
}

// A receiver with a buffer of its own: the sender waits for a ZACK before
// it overfills it, asking for one at its middle.
TEST(ZmodemLink, AReceiversBufferIsNeverOverfilled) {
  std::vector<BatchFile> files = {{"w.bin", pseudo_random_bytes(50000, 5)}};
  ReceiverOptions ro;
  ro.buffer = 4096;
  LinkResult got = send_files(files, {}, ro);
  expect_received(got, files);
  size_t acks = 0;
  for (size_t at = got.to_sender.find("**\x18"
                                      "B03");
       at != std::string::npos; at = got.to_sender.find("**\x18"
                                                        "B03",
                                                        at + 1))
    ++acks;
  // A ZACK at each middle and each end of the buffer's worth.
  EXPECT_GE(acks, 50000u / 4096);
  EXPECT_NE(got.to_receiver.find(std::string("\x18") + static_cast<char>(kCrcQ)),
            std::string::npos);
  EXPECT_NE(got.to_receiver.find(std::string("\x18") + static_cast<char>(kCrcW)),
            std::string::npos);
}

// Line noise costs time, never data: what is written passed its check, and
// the sender goes back to where the receiver asks.
TEST(ZmodemLink, ANoisyLineLosesNothing) {
  int intact = 0;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    std::vector<BatchFile> files = {
        {"noise.bin", pseudo_random_bytes(seed % 2 ? 300 : 20000, seed)}};
    LinkOptions o;
    o.seed = seed;
    o.noise_per_mille = 10;
    o.largest_piece = 200;
    LinkResult got = send_files(files, o);
    EXPECT_TRUE(got.writes_in_order);
    const std::string& have = got.files["noise.bin"];
    EXPECT_EQ(have, files[0].bytes.substr(0, have.size()));
    if (got.receiver_end == Ended::Complete && have == files[0].bytes)
      ++intact;
    else
      ADD_FAILURE() << "seed " << seed << " ended " << int(got.receiver_end) << "/"
                    << int(got.sender_end) << " have " << have.size() << " errors "
                    << got.receiver_errors << " at " << got.now_us;
  }
  EXPECT_EQ(intact, 40);
}

TEST(ZmodemLink, AnOfferToResumeGoesOnFromWhatIsHere) {
  std::string whole = pseudo_random_bytes(100000, 8);
  std::vector<BatchFile> files = {{"big.bin", whole}};
  LinkResult got = send_files(files, {}, {}, {{"big.bin", whole.substr(0, 60000)}});
  // The sender did not ask to resume: the receiver starts at 0 here (the
  // link's own decision), and the whole file goes.
  EXPECT_EQ(got.files.at("big.bin"), whole);
  int64_t whole_cost = got.sender_bytes;

  LinkOptions o;
  o.decide = [](const batch::Offer&) -> int64_t { return 60000; };
  got = send_files(files, o, {}, {{"big.bin", whole.substr(0, 60000)}});
  expect_received(got, files);
  EXPECT_LT(got.sender_bytes, whole_cost / 2);
}

TEST(ZmodemLink, TheUserCancelsEitherEnd) {
  std::vector<BatchFile> files = {{"c.bin", pseudo_random_bytes(300000, 9)}};
  LinkOptions o;
  o.cancel_receiver_after = 100000;
  LinkResult got = send_files(files, o);
  EXPECT_EQ(got.receiver_end, Ended::CancelledHere);
  EXPECT_EQ(got.sender_end, Ended::CancelledThere);
  EXPECT_EQ(got.files_complete, std::vector<bool>{false});
  EXPECT_EQ(got.files.at("c.bin"), files[0].bytes.substr(0, got.files.at("c.bin").size()));

  LinkOptions o2;
  o2.cancel_sender_after = 100000;
  got = send_files(files, o2);
  EXPECT_EQ(got.sender_end, Ended::CancelledHere);
  EXPECT_EQ(got.receiver_end, Ended::CancelledThere);
  EXPECT_EQ(got.files.at("c.bin"), files[0].bytes.substr(0, got.files.at("c.bin").size()));
}

// A ZRPOS that comes late takes the sender back while the receiver is
// already further on: the receiver asks once for where it is, and the two
// settle.
TEST(ZmodemLink, ALateZrposCostsOneRound) {
  std::string file = pseudo_random_bytes(200000, 12);
  Receiver r;
  Sender x;
  receiver_begin(r, 0);
  sender_begin(x, 0);
  std::map<std::string, std::string> got;
  std::string written;
  auto to_receiver = [&](std::string bytes) {
    for (int guard = 0; guard < 8 && !bytes.empty(); ++guard) {
      bytes.erase(0, receiver_input(r, bytes, 0));
      for (auto& e : std::exchange(r.events, {})) {
        if (e.kind == batch::ReceiverEvent::Offered) receiver_accept(r, 0, 0);
        if (e.kind == batch::ReceiverEvent::Data) written += e.bytes;
      }
    }
  };
  auto sender_turn = [&] {
    if (sender_needs(x) == batch::SenderNeeds::NextFile) {
      if (x.file.name.empty())
        sender_next_file(x, {"f", static_cast<int64_t>(file.size()), 1, 0}, 0);
      else
        sender_no_more_files(x, 0);
    }
    if (sender_needs(x) == batch::SenderNeeds::Data && x.to_send.empty()) {
      auto at = static_cast<size_t>(data_offset(x));
      sender_data(x, file.substr(at, data_wanted(x)), false, 0);
    }
  };
  auto exchange = [&](int rounds) {
    for (int i = 0; i < rounds; ++i) {
      sender_turn();
      to_receiver(std::exchange(x.to_send, {}));
      sender_input(x, std::exchange(r.to_send, {}), 0);
    }
  };
  exchange(6);
  ASSERT_GT(written.size(), 0u);
  ASSERT_LT(written.size(), file.size());
  int errors_before = r.total_errors;
  std::string stale;
  append_hex_header(stale, position_header(ZRPOS, 0));
  sender_input(x, stale, 0);
  exchange(200);
  EXPECT_EQ(r.ended, Ended::Complete);
  EXPECT_EQ(written, file);
  EXPECT_EQ(r.total_errors - errors_before, 1);
}

// ---- One side alone, against what a test sends it ----------------------------

struct ReceiverRig {
  Receiver r;
  int64_t now = 0;
  std::string sent;
  std::vector<batch::ReceiverEvent> events;
  explicit ReceiverRig(ReceiverOptions o = {}) { receiver_begin(r, now, o), take(); }
  void take() {
    sent += r.to_send;
    r.to_send.clear();
    for (auto& e : r.events) events.push_back(e);
    r.events.clear();
  }
  void feed(const std::string& bytes) {
    size_t at = 0;
    while (at < bytes.size() && r.phase != Receiver::Phase::Done) {
      size_t used = receiver_input(r, std::string_view(bytes).substr(at), now);
      at += used;
      take();
      if (r.phase == Receiver::Phase::Decision) receiver_accept(r, 0, now), take();
      if (used == 0 && r.phase != Receiver::Phase::Decision) break;
    }
  }
  void wait(int64_t us) {
    now += us;
    receiver_tick(r, now);
    take();
  }
  std::string written() const {
    std::string w;
    for (const auto& e : events)
      if (e.kind == batch::ReceiverEvent::Data) w += e.bytes;
    return w;
  }
  int count(batch::ReceiverEvent::Kind k) const {
    int n = 0;
    for (const auto& e : events) n += e.kind == k;
    return n;
  }
};

std::string bin_header(uint8_t type, int64_t pos, uint8_t f0 = 0) {
  Escaper e;
  std::string out;
  Header h = position_header(type, pos);
  if (f0) h = flags_header(type, f0);
  append_bin_header(out, h, true, e);
  return out;
}

std::string subpacket(const std::string& data, uint8_t end) {
  Escaper e;
  std::string out;
  append_subpacket(out, data, end, true, e);
  return out;
}

std::string zfile(const std::string& info) {
  return bin_header(ZFILE, 0, kConvBinary) + subpacket(info, kCrcW);
}

std::string hex(uint8_t type, int64_t pos) {
  std::string out;
  append_hex_header(out, position_header(type, pos));
  return out;
}

TEST(ZmodemReceiver, AsksAgainWhileNobodySendsThenGivesUp) {
  ReceiverRig x;
  std::string zrinit = x.sent;
  EXPECT_EQ(zrinit.substr(0, 6),
            "**\x18"
            "B01");
  for (int i = 1; i < kReceiveTries; ++i) x.wait(kReceiveWaitUs);
  EXPECT_EQ(x.r.ended, Ended::None);
  x.wait(kReceiveWaitUs);
  EXPECT_EQ(x.r.ended, Ended::NoAnswer);
  size_t zrinits = 0;
  for (size_t at = x.sent.find(zrinit); at != std::string::npos; at = x.sent.find(zrinit, at + 1))
    ++zrinits;
  EXPECT_EQ(zrinits, static_cast<size_t>(kReceiveTries));
}

// A hostile sender jumps ahead, lies about the size, sends garbage between
// frames: only data at the position reached is ever written.
TEST(ZmodemReceiver, DataOnlyAtThePositionReached) {
  ReceiverRig x;
  x.feed("garbage ** *\x18Z" + zfile(std::string("../../etc/passwd\0"
                                                 "10 0 0",
                                                 23)));
  ASSERT_EQ(x.count(batch::ReceiverEvent::Offered), 1);
  EXPECT_EQ(x.events[0].offer.name, "../../etc/passwd");
  EXPECT_EQ(x.events[0].offer.size, 10);
  x.sent.clear();
  // ZDATA beyond the file: told where to go on, nothing written.
  x.feed(bin_header(ZDATA, 5000) + subpacket("far away", kCrcG));
  EXPECT_EQ(x.written(), "");
  EXPECT_NE(x.sent.find(hex(ZRPOS, 0)), std::string::npos);
  // Then at the right place, much more than the size said.
  std::string lots(50000, 'x');
  x.feed(bin_header(ZDATA, 0) + subpacket(lots.substr(0, 8000), kCrcG) +
         subpacket(lots.substr(8000), kCrcE));
  // A subpacket over the longest allowed is refused: only the first 8000.
  EXPECT_EQ(x.written(), lots.substr(0, 8000));
  EXPECT_EQ(x.r.position, 8000);
  x.feed(bin_header(ZDATA, 8000) + subpacket("end", kCrcE) + bin_header(ZEOF, 8003));
  EXPECT_EQ(x.written(), lots.substr(0, 8000) + "end");
  EXPECT_EQ(x.count(batch::ReceiverEvent::FileEnded), 1);
}

TEST(ZmodemReceiver, ACheckThatFailsWritesNothingAndAsksAgain) {
  ReceiverRig x;
  x.feed(
      zfile(std::string("f\0"
                        "6",
                        3)));
  x.sent.clear();
  std::string good = subpacket("abc", kCrcG);
  std::string bad = good;
  bad[1] ^= 0x04;
  x.feed(bin_header(ZDATA, 0) + good + bad + subpacket("ghi", kCrcE));
  EXPECT_EQ(x.written(), "abc");
  EXPECT_EQ(x.sent, hex(ZRPOS, 3));
  EXPECT_EQ(x.count(batch::ReceiverEvent::Error), 1);
  // A ZEOF for where the receiver is not is passed over; the silence asks.
  x.sent.clear();
  x.feed(bin_header(ZEOF, 9));
  EXPECT_EQ(x.sent, "");
  x.wait(kReceiveWaitUs);
  EXPECT_EQ(x.sent, hex(ZRPOS, 3));
}

TEST(ZmodemReceiver, ErrorsWithoutProgressEndIt) {
  ReceiverRig x;
  x.feed(
      zfile(std::string("f\0"
                        "6",
                        3)));
  for (int i = 0; i <= kReceiveErrorLimit && x.r.ended == Ended::None; ++i)
    x.feed(bin_header(ZDATA, 100));
  EXPECT_EQ(x.r.ended, Ended::TooManyErrors);
  EXPECT_NE(x.sent.find(batch::kCancelSequence), std::string::npos);
}

// What a flood of bytes that are never a frame costs: bounded, and it ends.
TEST(ZmodemReceiver, AFloodOfGarbageEnds) {
  ReceiverRig x;
  x.feed(
      zfile(std::string("f\0"
                        "6",
                        3)));
  std::string junk(kGarbageLimit / 4, 'j');
  for (int i = 0; i < 6 * (kReceiveErrorLimit + 2) && x.r.ended == Ended::None; ++i) x.feed(junk);
  EXPECT_EQ(x.r.ended, Ended::TooManyErrors);
  EXPECT_LE(x.r.dec.data.capacity(), kMaxSubpacket * 2);
}

TEST(ZmodemReceiver, TheSendersCancelAndTheOverAndOut) {
  ReceiverRig x;
  x.feed(zfile(std::string("f\0"
                           "6",
                           3)) +
         bin_header(ZDATA, 0) + subpacket("abc", kCrcG) + "\x18\x18\x18\x18\x18\x18\x18\x18\b\b");
  EXPECT_EQ(x.r.ended, Ended::CancelledThere);
  EXPECT_EQ(x.written(), "abc");

  ReceiverRig y;
  y.sent.clear();
  y.feed(hex(ZFIN, 0));
  EXPECT_EQ(y.sent, hex(ZFIN, 0));
  EXPECT_EQ(y.r.ended, Ended::None);
  y.feed("OO");
  EXPECT_EQ(y.r.ended, Ended::Complete);
}

// After going back to where a ZRPOS asked, the same ZRPOS again while the
// restart is going out and nothing of it is acknowledged is its echo (the
// receiver asked again while the old data still reached it): passed over.
// Once the receiver has acknowledged data beyond it, the same place asked
// for again is a new error.
TEST(ZmodemSender, TheEchoOfARestartIsPassedOver) {
  Sender x;
  sender_begin(x, 0);
  std::string zrinit, rpos, ack;
  append_hex_header(zrinit, flags_header(ZRINIT, kCanFdx | kCanOvio | kCanFc32));
  append_hex_header(rpos, position_header(ZRPOS, 1000));
  append_hex_header(ack, position_header(ZACK, 5000));
  sender_input(x, zrinit, 0);
  sender_next_file(x, {"f", 100000, 1, 100000}, 0);
  std::string start;
  append_hex_header(start, position_header(ZRPOS, 0));
  sender_input(x, start, 0);
  sender_data(x, std::string(20000, 'a'), false, 0);
  sender_input(x, rpos, 0);
  EXPECT_EQ(x.position, 1000);
  EXPECT_EQ(x.total_errors, 1);
  sender_data(x, std::string(data_wanted(x), 'a'), false, 0);
  sender_input(x, rpos, 0);
  EXPECT_EQ(x.total_errors, 1);
  EXPECT_GT(x.position, 1000);
  sender_input(x, ack, 0);
  sender_input(x, rpos, 0);
  EXPECT_EQ(x.total_errors, 2);
  EXPECT_EQ(x.position, 1000);
}

// A ZRINIT that crosses our offer (the receiver's answer to our opening, or
// its reminder) does not make us offer the file twice: its ZRPOS may follow.
TEST(ZmodemSender, AZrinitCrossingTheOfferWaitsForItsZrpos) {
  Sender x;
  sender_begin(x, 0);
  x.to_send.clear();
  std::string zrinit;
  append_hex_header(zrinit, flags_header(ZRINIT, kCanFdx | kCanOvio | kCanFc32));
  sender_input(x, zrinit, 0);
  sender_next_file(x, {"f", 10, 1, 10}, 0);
  std::string offer = std::exchange(x.to_send, {});
  sender_input(x, zrinit, 1000);
  EXPECT_EQ(x.to_send, "");
  EXPECT_EQ(x.phase, Sender::Phase::Offered);
  // Nothing more comes: the offer goes again.
  sender_tick(x, x.deadline_us);
  EXPECT_EQ(x.to_send, offer);
}

TEST(ZmodemReceiver, ASenderWantingControlsEscapedIsObeyed) {
  ReceiverRig x;
  Escaper all;
  all.escape_all = true;
  std::string attn;
  append_subpacket(attn, std::string("\x03\0", 2), kCrcW, true, all);
  // Unescaped, the control characters of the attention string would be
  // dropped as noise: it goes by the rule it announces.
  x.feed(bin_header(ZSINIT, 0, kTescCtl) + attn);
  EXPECT_TRUE(x.r.esc.escape_all);
  EXPECT_EQ(x.r.attn, "\x03");
  EXPECT_NE(x.sent.find(hex(ZACK, 1)), std::string::npos);
  // Every control character now comes escaped; the ZRPOS then comes after
  // the attention string.
  x.sent.clear();
  std::string offer;
  append_bin_header(offer, flags_header(ZFILE, kConvBinary), true, all);
  append_subpacket(offer,
                   std::string("f\0"
                               "6",
                               3),
                   kCrcW, true, all);
  x.feed(offer);
  EXPECT_EQ(x.sent.substr(0, 1), "\x03");
}

}  // namespace
}  // namespace qv::zmodem
