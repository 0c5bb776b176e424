/*
 * Runs the YMODEM sender and receiver against each other over a simulated line, then the receiver
 * alone against hand-built blocks. The engines are handed the time with each call, so the tests
 * need no real waiting. A receipt starts with a block 0 that offers a file, goes on after
 * receiver_accept with numbered data blocks, and passes through two EOTs to the next block 0,
 * where an empty one ends the batch.
 */
#include "transfer/ymodem_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "devices/crc.h"
#include "support/batch_link.h"

namespace qv::ymodem {
using namespace std::string_literals;
namespace {

using batch::Ended;
using test::BatchFile;
using test::LinkOptions;
using test::LinkResult;
using test::pseudo_random_bytes;

LinkResult send_files(const std::vector<BatchFile>& files, LinkOptions o = {}) {
  Receiver r;
  Sender x;
  receiver_begin(r, 0);
  sender_begin(x, 0);
  return test::run_link(r, x, files, o);
}

TEST(YmodemBlock, LayoutAndCheck) {
  // A short block is 3 bytes of head, 128 of data and 2 of CRC, 133 in all.
  std::string b = build_block(3, "abc", kShortBlock);
  ASSERT_EQ(b.size(), 133u);
  // The third byte is the complement of the number: 0xFF - 3 = 0xFC. The literal is split because
  // "abc" would otherwise be read as more hex digits of \xfc.
  EXPECT_EQ(b.substr(0, 6), std::string("\x01\x03\xfc"
                                        "abc"));
  EXPECT_EQ(b[6], kFill);
  // The CRC covers the data and its fill but not the head, and goes out high byte first.
  uint16_t crc = crc16(b.substr(3, 128));
  EXPECT_EQ(static_cast<uint8_t>(b[131]), crc >> 8);
  EXPECT_EQ(static_cast<uint8_t>(b[132]), crc & 0xFF);
  EXPECT_EQ(build_block(0, "", kLongBlock).substr(0, 3), "\x02\x00\xff"s);
  EXPECT_EQ(build_block(0, "", kLongBlock).size(), 1029u);
}

TEST(YmodemLink, FilesAreCutToTheirSizeAndTheBatchEnds) {
  std::vector<BatchFile> files;
  // Sizes on either side of one short block (128), seven of them (896) and one long block (1024),
  // and a file with no data at all.
  for (size_t n : {0, 1, 127, 128, 129, 896, 897, 1023, 1024, 1025, 5000})
    files.push_back({"f" + std::to_string(n), pseudo_random_bytes(n, static_cast<uint32_t>(n))});
  // Pieces of at most 5 bytes split every block, so an engine must keep a partial block from one
  // input to the next.
  for (size_t piece : {size_t{1} << 16, size_t{5}}) {
    LinkOptions o;
    o.largest_piece = piece;
    LinkResult got = send_files(files, o);
    EXPECT_EQ(got.receiver_end, Ended::Complete);
    EXPECT_EQ(got.sender_end, Ended::Complete);
    EXPECT_TRUE(got.writes_in_order);
    ASSERT_EQ(got.offers.size(), files.size());
    for (const BatchFile& f : files) {
      EXPECT_TRUE(got.files[f.name] == f.bytes) << f.name;
    }
    EXPECT_EQ(got.files_complete, std::vector<bool>(files.size(), true));
  }
}

// Long blocks while a long one is worth it, then short ones for the tail.
TEST(YmodemLink, LongBlocksThenShortOnes) {
  // 2348 bytes make two long blocks and a tail of 300, which takes three short ones: 128 + 128 +
  // 44.
  std::vector<BatchFile> files = {{"tail.bin", pseudo_random_bytes(2048 + 300, 4)}};
  LinkResult got = send_files(files);
  ASSERT_EQ(got.receiver_end, Ended::Complete);
  size_t stx = 0, soh = 0;
  // Steps over whole blocks, so a data byte that equals kStx or kSoh is not counted as a block
  // start.
  for (size_t at = 0; at < got.to_receiver.size();) {
    char c = got.to_receiver[at];
    if (c == kStx)
      ++stx, at += 1029;
    else if (c == kSoh)
      ++soh, at += 133;
    else
      ++at;
  }
  EXPECT_EQ(stx, 2u);
  EXPECT_EQ(soh, 1u + 3u + 1u);  // block 0, the tail, the empty block 0
}

TEST(YmodemLink, ANoisyLineCostsTimeNotData) {
  for (uint32_t seed = 1; seed <= 10; ++seed) {
    SCOPED_TRACE(seed);
    std::vector<BatchFile> files = {{"n.bin", pseudo_random_bytes(3000, seed)}};
    LinkOptions o;
    o.seed = seed;
    o.noise_per_mille = 2;
    LinkResult got = send_files(files, o);
    EXPECT_TRUE(got.writes_in_order);
    const std::string& have = got.files["n.bin"];
    // Noise may end the batch early, so completion is not asked for; what was written must still
    // match the file from its first byte.
    EXPECT_EQ(have, files[0].bytes.substr(0, have.size()));
  }
}

TEST(YmodemLink, TheUserCancelsEitherEnd) {
  std::vector<BatchFile> files = {{"c.bin", pseudo_random_bytes(50000, 9)}};
  LinkOptions o;
  o.cancel_receiver_after = 10000;
  LinkResult got = send_files(files, o);
  EXPECT_EQ(got.receiver_end, Ended::CancelledHere);
  EXPECT_EQ(got.sender_end, Ended::CancelledThere);
  LinkOptions o2;
  o2.cancel_sender_after = 10000;
  got = send_files(files, o2);
  EXPECT_EQ(got.sender_end, Ended::CancelledHere);
  EXPECT_EQ(got.receiver_end, Ended::CancelledThere);
}

// A receiver driven by hand on a clock that moves only in wait(). Every call into the receiver is
// followed by take(), which collects its output and accepts any file on offer.
struct ReceiverRig {
  Receiver r;
  int64_t now = 0;
  std::string sent;
  std::string written;
  int offers = 0;
  ReceiverRig() { receiver_begin(r, now), take(); }
  void take() {
    sent += r.to_send;
    r.to_send.clear();
    for (auto& e : r.events) {
      if (e.kind == batch::ReceiverEvent::Data) written += e.bytes;
      if (e.kind == batch::ReceiverEvent::Offered) ++offers;
    }
    // The events are cleared before the accept, so that what the accept adds is not lost; the
    // nested take() collects it.
    bool offered = r.phase == Receiver::Phase::Decision;
    r.events.clear();
    if (offered) receiver_accept(r, 0, now), take();
  }
  void feed(const std::string& b) {
    size_t at = 0;
    // receiver_input returns how many bytes it used and may stop short, so the rest is offered
    // again after take(). The limit of eight rounds keeps a receiver that uses nothing from
    // looping for ever.
    for (int i = 0; i < 8 && at < b.size(); ++i) {
      at += receiver_input(r, std::string_view(b).substr(at), now);
      take();
    }
  }
  void wait(int64_t us) {
    now += us;
    receiver_tick(r, now);
    take();
  }
};

// Padded with NULs instead of the default kFill, since the info is itself text parted by NULs.
std::string block0(const std::string& info) { return build_block(0, info, kShortBlock, '\0'); }

TEST(YmodemReceiver, ASizeThatLiesCutsTheFile) {
  ReceiverRig x;
  // The length of 9 keeps the NUL inside the string: 7 for the name, 1 for the NUL, 1 for the
  // size. The literal is split because \0 followed by 5 would be a single octal escape.
  x.feed(
      block0(std::string("lie.txt\0"
                         "5",
                         9)));
  EXPECT_EQ(x.offers, 1);
  EXPECT_EQ(x.sent,
            "C\x06"
            "C");
  // The block holds ten characters and fill, but the declared size of 5 lets only the first five
  // through.
  x.feed(build_block(1, "0123456789", kShortBlock));
  EXPECT_EQ(x.written, "01234");
  // A repeated block is acknowledged and not written again; a block out of
  // turn is refused.
  x.sent.clear();
  x.feed(build_block(1, "0123456789", kShortBlock));
  EXPECT_EQ(x.sent, "\x06");
  x.feed(build_block(9, "x", kShortBlock));
  EXPECT_EQ(x.written, "01234");
  EXPECT_TRUE(x.r.purging);
  // The refusal goes out only once the line has been quiet for kPurgeQuietUs.
  x.wait(kPurgeQuietUs);
  EXPECT_EQ(x.sent.back(), kNak);
}

TEST(YmodemReceiver, TheFirstEotIsCheckedAndAnEmptyBlockZeroEnds) {
  ReceiverRig x;
  x.feed(block0(std::string("a\0"
                            "3",
                            3)) +
         build_block(1, "abc", kShortBlock));
  x.sent.clear();
  // A lone EOT could be line noise, so the first is answered with a NAK. The second is
  // acknowledged, and the "C" asks for the next block 0.
  x.feed(std::string(1, kEot));
  EXPECT_EQ(x.sent, "\x15");
  x.feed(std::string(1, kEot));
  EXPECT_EQ(x.sent,
            "\x15\x06"
            "C");
  x.feed(block0(""));
  EXPECT_EQ(x.r.ended, Ended::Complete);
  EXPECT_EQ(x.written, "abc");
}

TEST(YmodemReceiver, ABadCheckWaitsForQuietThenAsksAgain) {
  ReceiverRig x;
  x.feed(
      block0(std::string("a\0"
                         "200",
                         5)));
  std::string b = build_block(1, pseudo_random_bytes(128, 1), kShortBlock);
  // Byte 50 lies in the data, which fills 3 to 130, so the CRC no longer fits.
  b[50] ^= 1;
  x.sent.clear();
  x.feed(b.substr(0, 100));
  x.feed(b.substr(100) + "trailing noise");
  EXPECT_EQ(x.written, "");
  EXPECT_EQ(x.sent, "");
  x.wait(kPurgeQuietUs);
  EXPECT_EQ(x.sent, "C");  // the first block is still awaited
}

TEST(YmodemReceiver, NobodySendingEndsAfterItsTries) {
  ReceiverRig x;
  // The first 'C' went out in receiver_begin, so the waits may add at most kStartTries - 1 more,
  // and those left over must add none.
  for (int i = 0; i < kStartTries + 1; ++i) x.wait(kAskEveryUs);
  EXPECT_EQ(x.r.ended, Ended::NoAnswer);
  EXPECT_EQ(std::count(x.sent.begin(), x.sent.end(), 'C'), kStartTries);
}

}  // namespace
}  // namespace qv::ymodem
