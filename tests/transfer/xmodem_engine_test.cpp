#include "transfer/xmodem_engine.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "transfer/xmodem_frames.h"

namespace qv::xmodem {
namespace {

using test::frames_of;

const std::string kNakS(1, kNak), kAckS(1, kAck), kCanS(1, kCan), kEotS(1, kEot);
const std::string kCancelS(kCancel);  // what our side sends to cancel

// What the machines asked for, laid out flat: the screen text (line ends as
// "|"), the bytes sent, the records written, the remote's text handed on.
struct Transcript {
  std::string screen;
  std::string sent;
  std::string received;
  // Keyed by record number, so a second write of the same record replaces the first, and walking
  // the map gives the records in file order.
  std::map<int64_t, std::string> records;
  int drains = 0;
  int closes = 0;
};

void play(std::vector<Action>& actions, Transcript& t) {
  for (const Action& a : actions) {
    switch (a.kind) {
      case Action::Show: t.screen += a.text; break;
      case Action::ShowLine: t.screen += a.text + "|"; break;
      case Action::Send: t.sent += a.text; break;
      case Action::Drain: ++t.drains; break;
      case Action::WriteRecord: t.records[a.record] = a.text; break;
      case Action::CloseFile: ++t.closes; break;
      case Action::Received: t.received += a.text; break;
    }
  }
  actions.clear();
}

std::string data_of(int seed) {
  std::string d(kBlockSize, '\0');
  // Steps of 7 modulo 256 give 128 different byte values within a block, so a shifted or lost byte
  // shows. The seed moves the starting value: block 1 starts 31, 38, 45 and block 2 starts 62, 69,
  // 76.
  for (size_t i = 0; i < d.size(); ++i) d[i] = static_cast<char>((seed * 31 + i * 7) & 0xFF);
  return d;
}

struct ReceiverRig {
  Receiver r;
  Transcript t;
  ReceiverRig() { receiver_begin(r), flush(); }
  void flush() { play(r.actions, t); }
  void start(std::string_view b) { receiver_started(r, b), flush(); }
  // An empty read stands for silence: nothing more came in time. That is what makes the receiver
  // judge a frame that is not yet full length.
  void read(std::string_view b) { receiver_read(r, b), flush(); }
  // Delivers bytes the way the caller would: the start wait when one is due.
  void feed(std::string_view b) {
    if (r.needs == ReceiverNeeds::StartWait) return start(b);
    read(b);
  }
};

TEST(XmodemReceiver, AsksForTheStartWithOneNak) {
  ReceiverRig x;
  EXPECT_EQ(x.t.screen, "***Holding for Start...|");
  EXPECT_EQ(x.t.sent, kNakS);
  EXPECT_EQ(x.t.drains, 1);
  EXPECT_EQ(x.r.needs, ReceiverNeeds::StartWait);
}

TEST(XmodemReceiver, AcceptsAFrameCutAtEveryPlace) {
  // Cuts after 1 to 131 of the 132 bytes. The first piece of frame 1 enters through the start wait
  // and the rest through a read, so both ways in must add to the same frame. No reply may go out
  // between the pieces.
  for (size_t cut = 1; cut < kFrameSize; ++cut) {
    SCOPED_TRACE(cut);
    ReceiverRig x;
    std::string f1 = build_frame(1, data_of(1)), f2 = build_frame(2, data_of(2));
    x.feed(f1.substr(0, cut));
    x.feed(f1.substr(cut));
    x.feed(f2.substr(0, cut));
    x.feed(f2.substr(cut));
    EXPECT_EQ(x.t.sent, kNakS + kAckS + kAckS);
    ASSERT_EQ(x.t.records.size(), 2u);
    EXPECT_EQ(x.t.records[1], data_of(1));
    EXPECT_EQ(x.t.records[2], data_of(2));
    EXPECT_EQ(x.r.needs, ReceiverNeeds::CheckCancelThenRead);
  }
}

TEST(XmodemReceiver, AcceptsAFrameByteByByte) {
  ReceiverRig x;
  std::string f = build_frame(1, data_of(9));
  for (char c : f) x.feed(std::string(1, c));
  EXPECT_EQ(x.t.screen, "***Holding for Start...|Received Block # 1 - verified|");
  EXPECT_EQ(x.t.records[1], data_of(9));
}

TEST(XmodemReceiver, AFrameThatStopsIsAShortBlock) {
  // Stops at 130 bytes. A piece of 131 bytes is a case of its own, since it has the length of a
  // frame that lost its SOH, and is tested further down.
  for (size_t cut = 1; cut < kFrameSize - 1; ++cut) {
    SCOPED_TRACE(cut);
    ReceiverRig x;
    x.feed(build_frame(1, data_of(1)).substr(0, cut));
    x.read("");
    EXPECT_EQ(x.t.screen, "***Holding for Start...|**Short Block in # 1 |");
    EXPECT_EQ(x.t.sent, kNakS + kNakS);
    EXPECT_EQ(x.r.error_count, 1);
    EXPECT_TRUE(x.t.records.empty());
  }
}

TEST(XmodemReceiver, RejectsBadFramesWithTheirMessages) {
  std::string good = build_frame(1, data_of(1));
  auto with = [&](size_t i, int v) {
    std::string f = good;
    f[i] = static_cast<char>(v);
    return f;
  };
  struct Case {
    const char* name;
    std::string frame;
    std::string message;
    int errors;
    ReceiverNeeds then;
  };
  // The header check ANDs the first three bytes. A number and its complement share no bits, so a
  // sound frame gives 0: 01 & 01 & FE. With FF as the third byte the result is 1, which is not
  // counted as an error and leads back to the start wait. With 00 the result is 0, so that frame
  // passes the header check and fails at the complement instead.
  const Case cases[] = {
      {"header", with(2, 0xFF) /* SOH & 01 & FF != 0 */, "**Error in SOH|", 0,
       ReceiverNeeds::StartWait},
      {"number", build_frame(2, data_of(1)), "**Block # Error in # 1 |", 1,
       ReceiverNeeds::CheckCancelThenRead},
      {"complement", with(2, 0x00), "**Complement Error in # 1 |", 1,
       ReceiverNeeds::CheckCancelThenRead},
      {"checksum", with(131, good[131] + 1), "**Checksum Error in # 1 |", 1,
       ReceiverNeeds::CheckCancelThenRead},
      {"data", with(50, good[50] ^ 0x40), "**Checksum Error in # 1 |", 1,
       ReceiverNeeds::CheckCancelThenRead},
      {"long", good + "x", "**Long  Block in # 1 |", 1, ReceiverNeeds::CheckCancelThenRead},
      {"eot with more", kEotS + "ab", "**Short Block in # 1 |", 1,
       ReceiverNeeds::CheckCancelThenRead},
      {"one can with more", kCanS + "ab", "**Short Block in # 1 |", 1,
       ReceiverNeeds::CheckCancelThenRead},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReceiverRig x;
    x.feed(c.frame);
    // The three-byte frames are still waiting for more bytes at this point, and silence is needed
    // before they are judged. The other cases may have been decided already.
    if (x.r.needs == ReceiverNeeds::Read) x.read("");
    EXPECT_EQ(x.t.screen, "***Holding for Start...|" + c.message);
    EXPECT_EQ(x.t.sent, kNakS + kNakS);
    EXPECT_EQ(x.r.error_count, c.errors);
    EXPECT_EQ(x.r.needs, c.then);
    EXPECT_TRUE(x.t.records.empty());
  }
}

TEST(XmodemReceiver, EndsOnALoneEotOrCan) {
  ReceiverRig eot;
  eot.feed(build_frame(1, data_of(1)));
  eot.read(kEotS);
  EXPECT_EQ(eot.r.needs, ReceiverNeeds::Read);  // EOT counts only once nothing follows
  eot.read("");
  EXPECT_EQ(eot.r.end, End::EndOfFile);
  EXPECT_EQ(eot.t.sent, kNakS + kAckS + kAckS);
  EXPECT_EQ(eot.t.screen,
            "***Holding for Start...|Received Block # 1 - verified|***End of File - verified|");

  // A lone CAN, or several in a row as a sender that gives up sends them
  // (lrzsz: ten, then ten backspaces), at the start or after a block; also a
  // storm of them longer than a frame, which is no long block.
  for (const std::string& cancel :
       {kCanS, std::string(2, kCan), std::string(10, kCan) + std::string(10, '\b'),
        std::string(kFrameSize, kCan), std::string(300, kCan)}) {
    for (bool after_block : {false, true}) {
      SCOPED_TRACE(testing::Message() << cancel.size() << " bytes, after a block " << after_block);
      ReceiverRig can;
      if (after_block) can.feed(build_frame(1, data_of(1)));
      can.feed(cancel);
      can.read("");
      EXPECT_EQ(can.r.end, End::CancelledBySender);
      EXPECT_EQ(can.t.sent, after_block ? kNakS + kAckS : kNakS);
      EXPECT_EQ(can.t.screen, std::string("***Holding for Start...|") +
                                  (after_block ? "Received Block # 1 - verified|" : "") +
                                  "***Cancelled by Transmitter|");
    }
  }
}

// Silence with no byte read is not an error in a block: the count stays 0, whereas a frame that
// broke off adds 1. The receiver drains the line and sends a NAK as it did at the beginning.
TEST(XmodemReceiver, AnEmptyFrameIsATimeoutAndBackToTheStartWait) {
  ReceiverRig x;
  x.feed(build_frame(1, data_of(1)));
  x.read("");
  EXPECT_EQ(x.t.screen, "***Holding for Start...|Received Block # 1 - verified|***Timeout|");
  EXPECT_EQ(x.t.sent, kNakS + kAckS + kNakS);
  EXPECT_EQ(x.t.drains, 2);
  EXPECT_EQ(x.r.needs, ReceiverNeeds::StartWait);
  EXPECT_EQ(x.r.error_count, 0);
}

// This is what happens when an ACK is lost and the sender repeats its block. The receiver has to
// acknowledge it again so that the sender can move on, but must not write it a second time.
TEST(XmodemReceiver, TheRepeatedBlockIsAcknowledgedAgain) {
  ReceiverRig x;
  x.feed(build_frame(1, data_of(1)));
  x.read(build_frame(1, data_of(1)));
  EXPECT_EQ(x.t.screen,
            "***Holding for Start...|Received Block # 1 - verified|**Requesting Next Block|"
            "***Holding for Start...|");
  EXPECT_EQ(x.t.sent, kNakS + kAckS + kAckS + kNakS);
  EXPECT_EQ(x.t.records.size(), 1u);
  EXPECT_EQ(x.r.needs, ReceiverNeeds::StartWait);

  // Block 255 again while 0 is awaited.
  ReceiverRig wrap;
  // Two numbers run side by side: expected_block is the byte in the frame and wraps at 256, while
  // block_count goes on and names the record. Here block 256 travels as number 0 and is stored as
  // record 256, after which number 1 is awaited.
  wrap.r.expected_block = 0;
  wrap.r.block_count = 256;
  wrap.feed(build_frame(255, data_of(3)));
  EXPECT_EQ(wrap.t.screen,
            "***Holding for Start...|**Requesting Next Block|***Holding for Start...|");
  EXPECT_TRUE(wrap.t.records.empty());
  wrap.feed(build_frame(256, data_of(4)));
  EXPECT_EQ(wrap.t.records[256], data_of(4));
  EXPECT_EQ(wrap.r.expected_block, 1);
}

TEST(XmodemReceiver, TwelveRejectsInARowCancel) {
  ReceiverRig x;
  std::string bad = build_frame(7, data_of(1));
  for (int i = 0; i < 11; ++i) x.feed(bad);
  EXPECT_EQ(x.r.needs, ReceiverNeeds::CheckCancelThenRead);
  EXPECT_EQ(x.r.error_count, 11);
  x.feed(bad);
  EXPECT_EQ(x.r.end, End::CancelledByReceiver);
  // The twelfth reject still sends its own NAK before the cancel bytes, so 13 NAKs go out,
  // counting the one that asked for the start.
  EXPECT_EQ(x.t.sent, kNakS + std::string(12, kNak) + kCancelS);
  EXPECT_TRUE(x.t.screen.ends_with("**Block # Error in # 1 |***Cancelled by Receiver|"));
}

// There are 22 rejects in all, well over the limit of twelve, but the good block between them sets
// the count back to 0, so the transfer stays alive with a count of 11.
TEST(XmodemReceiver, AGoodBlockClearsTheErrorCount) {
  ReceiverRig x;
  for (int i = 0; i < 11; ++i) x.feed(build_frame(9, data_of(1)));
  x.feed(build_frame(1, data_of(1)));
  for (int i = 0; i < 11; ++i) x.feed(build_frame(9, data_of(1)));
  EXPECT_EQ(x.r.end, End::None);
  EXPECT_EQ(x.r.error_count, 11);
}

TEST(XmodemReceiver, AFrameThatLostItsSohIsJudgedByItsOwnNumber) {
  // Block 1's number is the SOH's code, so the start wait takes it.
  ReceiverRig lost_soh;
  lost_soh.feed(build_frame(1, data_of(5)).substr(1));
  // 131 bytes could still be a whole frame missing its last byte, so the receiver waits for
  // silence before it reads them as a frame without SOH.
  lost_soh.read("");
  lost_soh.read(build_frame(2, data_of(6)).substr(1));
  lost_soh.read("");
  EXPECT_EQ(lost_soh.t.records[1], data_of(5));
  EXPECT_EQ(lost_soh.t.records[2], data_of(6));
  EXPECT_EQ(lost_soh.t.sent, kNakS + kAckS + kAckS);

  // A frame that lost a data byte is 131 bytes long too, and never accepted
  // nor acknowledged as a repeat, whatever block is awaited: block 2's SOH
  // reads as the number of the block before it.
  for (int block : {1, 2, 3, 128, 255, 256, 257, 258}) {
    // Starts at 3 because bytes 0 to 2 are the SOH, the number and the complement. For block 2 the
    // frame begins 01 02 FD; read as a frame without SOH, that is number 1 with complement 2
    // instead of FE, so it must not pass as a repeat of block 1. The blocks 255 to 258 try the
    // same around the wrap.
    for (size_t lost = 3; lost < kFrameSize; ++lost) {
      SCOPED_TRACE(testing::Message() << "block " << block << ", byte " << lost);
      ReceiverRig x;
      x.r.expected_block = block % 256;
      x.r.block_count = block;
      std::string g = build_frame(block, data_of(int(lost)));
      g.erase(lost, 1);
      x.feed(g);
      if (x.r.needs == ReceiverNeeds::Read) x.read("");
      EXPECT_TRUE(x.t.records.empty());
      EXPECT_EQ(x.t.sent, kNakS + kNakS);
    }
  }
}

// Number 2 would need the complement FD, but FC is there. Taking this frame for a repeat would
// send an ACK, and the sender would go on to block 4 with block 3 lost.
TEST(XmodemReceiver, ARepeatNeedsItsComplement) {
  ReceiverRig x;
  x.feed(build_frame(1, data_of(1)));
  x.read(build_frame(2, data_of(2)));
  std::string spoiled = build_frame(3, data_of(3));
  spoiled[1] = 2;  // the number of the block before, the complement still 3's
  x.read(spoiled);
  EXPECT_EQ(x.t.screen,
            "***Holding for Start...|Received Block # 1 - verified|"
            "Received Block # 2 - verified|**Block # Error in # 3 |");
  EXPECT_EQ(x.t.sent, kNakS + kAckS + kAckS + kNakS);
}

TEST(XmodemReceiver, ThreeBlocksGive384BytesWhateverTheyHold) {
  ReceiverRig x;
  // The last block ends in 0x1A bytes and the one before it is all NULs. Both could be taken for
  // padding, but the receiver has no file length to go by and must store them untouched.
  std::string last(kBlockSize, '\x1A');
  last[0] = 'Z';
  x.feed(build_frame(1, data_of(1)));
  x.read(build_frame(2, std::string(kBlockSize, '\0')));
  x.read(build_frame(3, last));
  x.read(kEotS);
  x.read("");
  ASSERT_EQ(x.t.records.size(), 3u);
  EXPECT_EQ(x.t.records[3], last);
  for (auto& [n, rec] : x.t.records) EXPECT_EQ(rec.size(), kBlockSize);
}

TEST(XmodemReceiver, ACallThatEndsEndsTheReceiptWithoutACancel) {
  ReceiverRig x;
  x.feed(build_frame(1, data_of(1)));
  receiver_call_ended(x.r);
  x.flush();
  EXPECT_EQ(x.r.end, End::CallEnded);
  EXPECT_EQ(x.t.sent, kNakS + kAckS);
  EXPECT_TRUE(x.t.screen.ends_with("Received Block # 1 - verified|***Carrier Lost|"));
  receiver_read(x.r, build_frame(2, data_of(2)));
  x.flush();
  EXPECT_EQ(x.t.records.size(), 1u);
}

// Once the machine has ended, late calls must queue nothing: a second cancel would send the cancel
// bytes twice, and a late frame would be written to a file that is already finished.
TEST(XmodemReceiver, CancelAndResumeAfterTheEndChangeNothing) {
  ReceiverRig x;
  receiver_cancel(x.r);
  x.flush();
  EXPECT_EQ(x.t.sent, kNakS + kCancelS);
  receiver_cancel(x.r);
  receiver_resume_wait(x.r);
  receiver_read(x.r, build_frame(1, data_of(1)));
  x.flush();
  EXPECT_EQ(x.t.sent, kNakS + kCancelS);
  EXPECT_EQ(x.r.needs, ReceiverNeeds::Nothing);
}

TEST(XmodemReceiver, ResumingTheWaitDropsTheFrameBeingRead) {
  ReceiverRig x;
  // If these 40 bytes were kept, the next frame would be added to them and make 172 bytes, more
  // than the 132 of one frame, and a good block would be refused.
  x.feed(build_frame(1, data_of(1)).substr(0, 40));
  receiver_resume_wait(x.r);
  EXPECT_TRUE(x.r.frame_buffer.empty());
  x.feed(build_frame(1, data_of(2)));
  EXPECT_EQ(x.t.records[1], data_of(2));
}

// ---- Sender -----------------------------------------------------------------

struct SenderRig {
  Sender x;
  Transcript t;
  std::string file;
  explicit SenderRig(std::string content) : file(std::move(content)) {
    // The sender is told just the length of the file. It asks for the contents record by record,
    // and the length tells it how much of the last record counts.
    sender_begin(x, static_cast<int64_t>(file.size()));
    serve();
  }
  // Records past the end read as NUL, as the file layer gives them.
  void serve() {
    // Serves records until the machine needs something else, and only then plays its actions, so
    // the transcript is complete after each event.
    while (x.needs == SenderNeeds::Record) {
      // Records count from 1: record 3 starts at (3 - 1) * 128 = 256. For an empty file record 1
      // starts at 0, which is not below the size, so the record is all filler.
      size_t at = static_cast<size_t>(record_wanted(x) - 1) * kBlockSize;
      std::string rec = at < file.size() ? file.substr(at, kBlockSize) : "";
      rec.resize(kBlockSize, '\x55');  // what lies past the end must not matter
      sender_record(x, rec);
    }
    play(x.actions, t);
  }
  void start(char c) { sender_start_char(x, c), serve(); }
  void reply(std::string_view b) { sender_reply(x, b), serve(); }
  void silence() { sender_silence(x), serve(); }
};

TEST(XmodemSender, BuildsFramesWithNumberComplementAndChecksum) {
  // Block 256 has the number byte 0 and the complement 255, and block 257 has 1 and 254. Short
  // data is filled with NULs, which add nothing to the checksum: 65 + 66 = 131.
  std::string f = build_frame(256, "AB");
  ASSERT_EQ(f.size(), kFrameSize);
  EXPECT_EQ(f[0], kSoh);
  EXPECT_EQ(static_cast<uint8_t>(f[1]), 0);
  EXPECT_EQ(static_cast<uint8_t>(f[2]), 255);
  EXPECT_EQ(f.substr(3, 3), std::string("AB\0", 3));
  EXPECT_EQ(static_cast<uint8_t>(f[131]), ('A' + 'B') & 0xFF);
  EXPECT_EQ(static_cast<uint8_t>(build_frame(255, "")[1]), 255);
  EXPECT_EQ(static_cast<uint8_t>(build_frame(257, "")[2]), 254);
}

TEST(XmodemSender, HoldsForTheStartNakAndDropsOtherBytes) {
  SenderRig s("hello");
  EXPECT_EQ(s.t.screen, "***Holding for Start...|");
  EXPECT_EQ(s.t.drains, 1);
  EXPECT_TRUE(s.x.new_wait);
  s.start('C');
  s.start(kAck);
  EXPECT_TRUE(s.t.sent.empty());
  s.start(kNak);
  EXPECT_EQ(s.t.sent, frames_of("hello"));
  EXPECT_EQ(s.x.needs, SenderNeeds::Reply);
}

TEST(XmodemSender, SendsFilesOfEverySizeAsWholeBlocksThenEot) {
  struct Case {
    size_t size;
    int blocks;
  };
  // The sizes lie on both sides of a block's edge: 128 bytes need one block, 129 need two, and an
  // empty file still sends one block of NULs.
  for (Case c : {Case{0, 1}, Case{1, 1}, Case{127, 1}, Case{128, 1}, Case{129, 2}, Case{256, 2},
                 Case{300, 3}}) {
    SCOPED_TRACE(c.size);
    std::string file(c.size, '\x1A');
    for (size_t i = 0; i < file.size(); i += 3) file[i] = static_cast<char>(i);
    SenderRig s(file);
    s.start(kNak);
    for (int b = 0; b < c.blocks; ++b) s.reply(kAckS);
    EXPECT_EQ(s.x.end, End::None);
    // The last ACK in the loop brings out the EOT, and this one answers the EOT itself. The
    // transfer is not over until then, which is why the check before it expects no end.
    s.reply(kAckS);
    EXPECT_EQ(s.x.end, End::EndOfFile);
    EXPECT_EQ(s.t.sent, frames_of(file) + kEotS);
    EXPECT_EQ(s.t.closes, 1);
  }
  SenderRig s300(std::string(300, 'x'));
  s300.start(kNak);
  s300.reply(kAckS), s300.reply(kAckS);
  std::string third = s300.t.sent.substr(2 * kFrameSize);
  EXPECT_EQ(third.substr(3, 128), std::string(44, 'x') + std::string(84, '\0'));
  s300.reply(kAckS), s300.reply(kAckS);
  EXPECT_EQ(s300.t.screen,
            "***Holding for Start...|Sending Block # 1 - verified |Sending Block # 2 - verified |"
            "Sending Block # 3 - verified |***Sending End Marker - verified |");
}

// One error for a NAK, as for a silent interval: a noisy line where most
// frames are spoiled still gets its file through.
TEST(XmodemSender, ANakResendsTheKeptFrameAndCountsOne) {
  SenderRig s(std::string(200, 'q'));
  s.start(kNak);
  s.reply(kAckS);
  s.reply(kNakS);  // for the last data block
  EXPECT_EQ(s.x.error_count, 1);
  EXPECT_EQ(s.t.sent, frames_of(std::string(200, 'q')) + build_frame(2, std::string(72, 'q')));
  EXPECT_TRUE(s.t.screen.ends_with("Sending Block # 2 |***Re-sending block..."));
  s.reply(kAckS);
  EXPECT_TRUE(s.t.sent.ends_with(kEotS));
  EXPECT_TRUE(s.t.screen.ends_with("***Re-sending block...- verified |***Sending End Marker "));
}

// The first byte of a read is the answer; what follows it in the same read
// is the remote's text, for the terminal. A read that does not begin with an
// answer is dropped and the wait goes on.
TEST(XmodemSender, AReadThatBeginsWithAnAnswerIsThatAnswer) {
  struct Case {
    const char* name;
    std::string read;
    std::string then_sent;  // after the first frame
    std::string received;
    int errors;
  };
  const std::string f1 = frames_of("abc");
  const Case cases[] = {
      {"ack alone", kAckS, kEotS, "", 0},
      {"ack and text", "\x06\r\nuser@host:~$ ", kEotS, "\r\nuser@host:~$ ", 0},
      {"doubled ack", kAckS + kAckS, kEotS, kAckS, 0},
      {"nak and more", kNakS + kNakS, f1, kNakS, 1},
      {"text first", "x\x06", "", "", 0},
      {"no answer", "C", "", "", 0},
      {"one can and more", "\x18x", "", "", 0},
      {"cancel later", "x\x18\x18", "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SenderRig s("abc");
    s.start(kNak);
    s.x.new_wait = false;
    s.reply(c.read);
    EXPECT_EQ(s.t.sent, f1 + c.then_sent);
    EXPECT_EQ(s.t.received, c.received);
    EXPECT_EQ(s.x.error_count, c.errors);
    EXPECT_EQ(s.x.end, End::None);
    EXPECT_EQ(s.x.new_wait, !c.then_sent.empty());  // a read that is no answer keeps the timer
  }
  SenderRig ignored("abc");
  ignored.start(kNak);
  ignored.reply("x\x06");
  ignored.silence();
  EXPECT_EQ(ignored.t.sent, f1 + f1);
  EXPECT_EQ(ignored.x.error_count, 1);
}

// The ACK of the EOT in the same read as what the remote says next (rx has
// ended and the shell prints its prompt): the transmission is done and EOT
// goes out no more, to a shell that would take it for Ctrl-D.
TEST(XmodemSender, TheAckOfEotWithTheShellsPromptEndsTheTransmission) {
  SenderRig s("abc");
  s.start(kNak);
  s.reply(kAckS);
  s.reply("\x06\r\nuser@host:~$ ");
  EXPECT_EQ(s.x.end, End::EndOfFile);
  EXPECT_EQ(s.t.sent, frames_of("abc") + kEotS);
  EXPECT_EQ(s.t.received, "\r\nuser@host:~$ ");
  EXPECT_TRUE(s.t.screen.ends_with("***Sending End Marker - verified |"));
}

// A doubled ACK on a noisy line is one ACK, not the answer to the next frame:
// a frame the receiver never saw is not taken as delivered.
TEST(XmodemSender, DoubledAnswersCarryAFileWhole) {
  std::string file(1000, '\0');
  for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>(i * 13);
  SenderRig s(file);
  s.start(kNak);
  for (int i = 0; i < 9; ++i) s.reply(kAckS + kAckS);
  EXPECT_EQ(s.x.end, End::EndOfFile);
  EXPECT_EQ(s.t.sent, frames_of(file) + kEotS);
}

TEST(XmodemSender, ACallThatEndsEndsTheTransmissionWithoutACancel) {
  for (bool at_start : {true, false}) {
    SCOPED_TRACE(at_start);
    SenderRig s("abc");
    if (!at_start) s.start(kNak);
    sender_call_ended(s.x);
    s.serve();
    EXPECT_EQ(s.x.end, End::CallEnded);
    EXPECT_EQ(s.t.sent, at_start ? "" : frames_of("abc"));
    EXPECT_TRUE(s.t.screen.ends_with(at_start ? "***Holding for Start...||***Carrier Lost|"
                                              : "Sending Block # 1 |***Carrier Lost|"))
        << s.t.screen;
    EXPECT_EQ(s.t.closes, 1);
    s.reply(kAckS);
    EXPECT_EQ(s.x.end, End::CallEnded);
  }
}

TEST(XmodemSender, ThirteenNaksOrSilencesCancel) {
  SenderRig naks("x");
  naks.start(kNak);
  for (int i = 0; i < 6; ++i) naks.reply(kNakS), naks.silence();
  EXPECT_EQ(naks.x.end, End::None);
  EXPECT_EQ(naks.x.error_count, 12);
  naks.reply(kNakS);
  EXPECT_EQ(naks.x.end, End::CancelledBySender);
  EXPECT_TRUE(naks.t.sent.ends_with(kCancelS));
  EXPECT_TRUE(naks.t.screen.ends_with("|***Cancelled by Transmitter|"));

  // The count starts again at each ACK: a NAK for every block of a long
  // file is no reason to give up.
  SenderRig scattered(std::string(20 * 128, 'z'));
  scattered.start(kNak);
  for (int b = 0; b < 20; ++b) scattered.reply(kNakS), scattered.reply(kAckS);
  scattered.reply(kAckS);
  EXPECT_EQ(scattered.x.end, End::EndOfFile);

  SenderRig quiet("x");
  quiet.start(kNak);
  for (int i = 0; i < 12; ++i) quiet.silence();
  EXPECT_EQ(quiet.x.end, End::None);
  quiet.silence();
  EXPECT_EQ(quiet.x.end, End::CancelledBySender);
  EXPECT_EQ(quiet.t.closes, 1);
}

TEST(XmodemSender, EotIsRepeatedOnSilenceWithoutEndAndNaksAtEotCountOne) {
  SenderRig s("x");
  s.start(kNak);
  s.reply(kAckS);
  for (int i = 0; i < 50; ++i) s.silence();
  EXPECT_EQ(s.x.end, End::None);
  // One EOT follows the ACK and each of the 50 silences adds another, which makes 51. The silences
  // leave the error count at 0, as the twelve NAKs that are still borne afterwards show.
  EXPECT_EQ(s.t.sent, frames_of("x") + std::string(51, kEot));
  for (int i = 0; i < 12; ++i) s.reply(kNakS);
  EXPECT_EQ(s.x.end, End::None);
  s.reply(kNakS);
  EXPECT_EQ(s.x.end, End::CancelledBySender);
}

TEST(XmodemSender, CanFromTheReceiverEndsWithoutCan) {
  SenderRig atstart("x");
  atstart.start(kCan);
  EXPECT_EQ(atstart.x.end, End::CancelledByReceiver);
  EXPECT_EQ(atstart.t.screen, "***Holding for Start...||***Cancelled by Receiver|");
  EXPECT_TRUE(atstart.t.sent.empty());

  // Also several CANs in one read, as a receiver that gives up sends them.
  for (const std::string& cancel :
       {kCanS, std::string(2, kCan), std::string(10, kCan) + std::string(10, '\b')}) {
    SCOPED_TRACE(cancel.size());
    SenderRig later(std::string(500, 'y'));
    later.start(kNak);
    later.reply(cancel);
    EXPECT_EQ(later.x.end, End::CancelledByReceiver);
    // The 500 bytes would take four blocks, but nothing follows the first one, not even a cancel
    // in return. The file is still closed, exactly once.
    EXPECT_EQ(later.t.sent, build_frame(1, std::string(128, 'y')));
    EXPECT_EQ(later.t.closes, 1);
  }
}

// ---- The two machines talking ----------------------------------------------

// Sender and receiver joined by a perfect wire, each of the receiver's reads
// taking what the sender last sent: files of any length arrive whole, block
// numbers wrapping at 256 and records numbered on past 32767.
void round_trip(const std::string& file) {
  SenderRig s(file);
  ReceiverRig r;
  std::string to_sender = r.t.sent, to_receiver;
  r.t.sent.clear();
  // One pass carries one block and its reply, so the longest file here takes about 33000 passes.
  // The guard turns an exchange that never ends into a failed check instead of a test that hangs.
  for (int guard = 0; guard < 200000 && s.x.end == End::None; ++guard) {
    // Replies are handed over one byte at a time because the sender ignores a read in which a
    // control byte comes with others.
    for (char c : to_sender) {
      if (s.x.needs == SenderNeeds::StartChar)
        s.start(c);
      else
        s.reply(std::string(1, c));
    }
    to_sender.clear();
    r.feed(s.t.sent);
    s.t.sent.clear();
    if (r.r.needs == ReceiverNeeds::Read) r.read("");  // EOT alone, then silence
    to_sender = r.t.sent;
    r.t.sent.clear();
  }
  ASSERT_EQ(s.x.end, End::EndOfFile);
  ASSERT_EQ(r.r.end, End::EndOfFile);
  std::string got;
  int64_t expect = 1;
  for (auto& [n, rec] : r.t.records) {
    ASSERT_EQ(n, expect++);
    got += rec;
  }
  std::string padded = file;
  // Rounds up to whole blocks: 129 bytes become 256. An empty file would give 0, so the lower
  // bound of 128 stands for the one block that is sent anyway.
  padded.resize(std::max<size_t>(kBlockSize, (file.size() + 127) / 128 * 128), '\0');
  EXPECT_EQ(got, padded);
}

TEST(XmodemEngines, CarryAFileAcrossBlockWrapsAndPastRecord32767) {
  std::mt19937 rng(11);
  // 33000 full blocks and 77 bytes make 33001 records, past 32767, with the last one filled by 51
  // NULs. The fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::string file(33000 * kBlockSize + 77, '\0');
  for (char& c : file) c = static_cast<char>(rng());
  round_trip(file);
  round_trip("");
  round_trip(std::string(129, '\xFF'));
}

}  // namespace
}  // namespace qv::xmodem
