#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/channels.h"
#include "session/line_settings.h"
#include "session/recover.h"
#include "support/program_rig.h"
#include "transfer/xmodem.h"
#include "transfer/xmodem_engine.h"
#include "transfer/xmodem_frames.h"

namespace qv::test {
namespace {

using namespace xmodem;

const std::string kNakS(1, kNak), kAckS(1, kAck), kCanS(1, kCan), kEotS(1, kEot);
const std::string kCancelS(kCancel);  // what our side sends to cancel

// The fixed seed makes the bytes the same on each run, so a failure can be repeated. The cast
// keeps the low 8 bits of each number, so NULs and control codes such as ACK or EOT can turn up
// inside the data.
std::string random_bytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(rng());
  return bytes;
}

size_t count_of(const std::string& text, char c) { return std::count(text.begin(), text.end(), c); }

// A far-end sender: block 1 on the first NAK, the next block on each ACK,
// the same again on a NAK, EOT after the last; each answer `delay_us` later.
struct RemoteSender {
  RemoteSender(SimulatedLine& l, VirtualClock& c, std::string f)
      : line(l), clock(c), file(std::move(f)) {}
  SimulatedLine& line;
  VirtualClock& clock;
  std::string file;
  int64_t delay_us = 0;
  // Counts from 1 like the block numbers on the wire, and goes one past blocks() when the last
  // block is acknowledged.
  size_t block = 0;  // the block last sent (0: none yet)
  bool eot = false;

  // The callback keeps a pointer to this object, so attach() must be called on the variable that
  // stays alive for the whole transfer, not on a copy or a temporary.
  void attach() {
    line.on_send([this](std::string_view sent) {
      for (char c : sent) answer(c);
    });
  }
  size_t blocks() const { return file.empty() ? 1 : (file.size() + 127) / 128; }
  // Moves the state first and sends afterwards. An ACK before block 1 or after EOT and bytes other
  // than ACK and NAK, such as a cancel, return without a delivery. A NAK once block 1 is out
  // changes nothing, so the same block, or EOT, goes out again.
  void answer(char c) {
    if (c == kAck && !eot && block > 0)
      ++block;
    else if (c == kNak && block == 0)
      block = 1;
    else if (c != kNak)
      return;
    // With 300 bytes blocks() is (300 + 127) / 128 = 3, so the third ACK makes block 4 and EOT is
    // due.
    if (block > blocks()) eot = true;
    if (eot) return line.deliver_at_us(clock.now_us() + delay_us, kEotS);
    size_t at = std::min(file.size(), (block - 1) * kBlockSize);
    line.deliver_at_us(clock.now_us() + delay_us,
                       build_frame(static_cast<int64_t>(block), file.substr(at, kBlockSize)));
  }
};

// A far-end receiver: NAK at `start_tick`, then ACK for every whole frame
// and for EOT.
struct RemoteReceiver {
  RemoteReceiver(SimulatedLine& l, VirtualClock& c) : line(l), clock(c) {}
  SimulatedLine& line;
  VirtualClock& clock;
  std::string received;
  bool ack_eot = true;
  int eots = 0;
  int64_t last_block = 0;

  void attach(double start_tick) {
    line.deliver_at_ticks(start_tick, kNakS);
    // Expects EOT alone in one send and a frame whole in one send. Other sends, the cancel among
    // them, get no answer.
    line.on_send([this](std::string_view sent) {
      if (sent == kEotS) {
        ++eots;
        if (ack_eot) line.deliver(kAckS);
        return;
      }
      if (sent.size() != kFrameSize) return;
      // The frame carries only the low 8 bits of the block number, as an unsigned byte. Without
      // the cast a number above 127 could come out negative and not match.
      int64_t number = static_cast<uint8_t>(sent[1]);
      // A frame with the number of the last block is a repeat: it is acknowledged again but not
      // stored twice. After block 255 comes number 0, which differs from 255 & 0xFF, so the wrap
      // counts as a new block. The 128 data bytes follow 3 header bytes.
      if ((last_block & 0xFF) != number) received += sent.substr(3, kBlockSize), ++last_block;
      line.deliver(kAckS);
    });
  }
};

class XmodemTransfer : public ::testing::Test, public ProgramRig {
 protected:
  void SetUp() override {
    start_terminal();
    screen_clear(dev);
  }

  void receive_into(const std::string& name) {
    file_open(dev, kCaptureChannel, "B:" + name, FileMode::Random, 128);
    s.capture.active = true;
    s.capture.xmodem = true;
    s.capture.file_name = "B:" + name;
  }
  void send_from(const std::string& name, const std::string& content) {
    disk.put(name, content);
    file_open(dev, kTransmitChannel, "B:" + name, FileMode::Random, 128);
    s.transmit.active = true;
    s.transmit.mode = TransmitMode::Xmodem;
    s.transmit.file_name = "B:" + name;
  }
  // The transfer run as the driver would run it: a failure that leaves it
  // goes to the recovery, and the program goes on where that says.
  template <class Transfer>
  Next run(Transfer transfer) {
    Next next;
    try {
      next = transfer(s);
    } catch (const DeviceError& e) {
      next = recover(s, e);
    } catch (const Detour& d) {
      next = d.next;
    }
    return settle(next);
  }
  Next receive() { return run(xmodem_receive_file); }
  Next transmit() { return run(xmodem_transmit_file); }
  double seconds() const { return clock.ticks() / kTicksPerSecond; }

  RemoteSender sender(std::string file) { return RemoteSender(com1, clock, std::move(file)); }
};

TEST_F(XmodemTransfer, ASenderStartingAtTheFirstNakHasItsBlocksAccepted) {
  uint8_t user_format = com1.line_controls().back();
  RemoteSender far = sender("hello, world");
  far.attach();
  receive_into("IN.BIN");
  receive();
  std::string text = screen();
  EXPECT_NE(text.find("===RECEIVE FILE WITH XMODEM===\n\n***Holding for Start...\n"
                      "Received Block # 1 - verified\n***End of File - verified\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("===RECEIPT OF FILE B:IN.BIN TERMINATED==="), std::string::npos);
  std::string expect = "hello, world";
  expect.resize(128, '\0');
  EXPECT_EQ(disk.get("IN.BIN"), expect);
  EXPECT_EQ(com1.sent(), kNakS + kAckS + kAckS);
  EXPECT_FALSE(s.capture.active);
  EXPECT_FALSE(s.capture.xmodem);
  // 8 data bits without parity for the transfer, the user's format after it.
  const auto& controls = com1.line_controls();
  EXPECT_NE(std::find(controls.begin(), controls.end(), 0x03), controls.end());
  EXPECT_EQ(controls.back(), user_format);
  EXPECT_EQ(s.line.data_bits, "7");
}

TEST_F(XmodemTransfer, FilesOfEverySizeArriveAsWholeBlocksWithoutPausesBetweenThem) {
  // The sizes lie on both sides of a block boundary. 40000 bytes make 313 blocks, so the one-byte
  // block number wraps past 255 on the way.
  for (size_t size :
       {size_t{0}, size_t{1}, size_t{127}, size_t{128}, size_t{129}, size_t{300}, size_t{40000}}) {
    SCOPED_TRACE(size);
    com1.clear_sent();
    std::string file = random_bytes(size, static_cast<unsigned>(size));
    RemoteSender far = sender(file);
    far.delay_us = 1000;  // a millisecond for each answer
    far.attach();
    receive_into("IN.BIN");
    double start = seconds();
    receive();
    std::string expect = file;
    // Rounds up to whole blocks with at least one: 129 becomes 256, and 0 becomes 128.
    expect.resize(std::max<size_t>(128, (size + 127) / 128 * 128), '\0');
    EXPECT_EQ(disk.get("IN.BIN"), expect);
    // The blocks at the link's pace; only the EOT waits its 73 ticks.
    double blocks = static_cast<double>(far.blocks());
    // For 313 blocks this allows about 4.3 seconds. Waiting even one tick of some 55 ms for each
    // block would take about 17 seconds and fail.
    EXPECT_LT(seconds() - start, 73 / kTicksPerSecond + (blocks + 2) * 0.001 + 0.01);
  }
}

TEST_F(XmodemTransfer, NothingArrivingGivesElevenNaksAndACancelAfterAbout104Seconds) {
  struct Case {
    int hour, minute, second;
  };
  // 104 seconds from these times stay within the hour, cross into the next hour, and cross
  // midnight. A timer built on the time of day has to survive the last two.
  for (Case c : {Case{12, 0, 0}, Case{12, 59, 30}, Case{23, 59, 17}}) {
    SCOPED_TRACE(c.hour * 10000 + c.minute * 100 + c.second);
    std::tm start{};
    start.tm_hour = c.hour, start.tm_min = c.minute, start.tm_sec = c.second;
    // tm_mon counts from 0, so this is the last day of December and the midnight case changes the
    // year too.
    start.tm_mday = 31, start.tm_mon = 11, start.tm_year = 126;
    clock.set_local_start(start);
    // Goes back to virtual time 0, so that seconds() below measures this case alone.
    clock.advance_us(-clock.now_us());
    com1.clear_sent();
    receive_into("NONE.BIN");
    receive();
    // The times agree with a first read of 4 seconds and ten intervals of 10 seconds, 104 in all.
    EXPECT_EQ(com1.sent(), std::string(11, kNak) + kCancelS);
    EXPECT_GT(seconds(), 103.0);
    EXPECT_LT(seconds(), 105.0);
    EXPECT_NE(screen().find("***Cancelled by Receiver"), std::string::npos);
    EXPECT_EQ(disk.get("NONE.BIN"), "");
  }
}

TEST_F(XmodemTransfer, AFrameThatStopsComingIsJudgedAfterFourSecondsAsShort) {
  receive_into("IN.BIN");
  // 100 bytes hold the 3 header bytes and 97 of the 128 data bytes, so the frame cannot be
  // complete.
  com1.deliver_at_ticks(5, build_frame(1, "abc").substr(0, 100));
  keys.at_tick(200).extended(19);  // Alt-R, looked at only after the frame
  receive();
  std::string text = screen();
  // The frame judged at 9 s (4 s after its last byte), the empty read after it
  // at 13 s, the key seen after the start wait's first read at 17 s.
  EXPECT_NE(text.find("**Short Block in # 1\n***Timeout\n***Cancelled by Receiver"),
            std::string::npos)
      << text;
  EXPECT_EQ(com1.sent(), std::string(3, kNak) + kCancelS);
}

TEST_F(XmodemTransfer, AltTDuringTheStartWaitCancelsOtherKeysAreDropped) {
  receive_into("IN.BIN");
  // Alt-T is there from tick 120, about 6.6 seconds, but two keys are queued ahead of it and one
  // is taken per read, so it acts at the third look.
  keys.at_tick(10).type("x").extended(59).at_tick(120).extended(20);
  receive();
  // One key after each read of the start wait: at 4, 14 and 24 seconds.
  EXPECT_EQ(com1.sent(), std::string(3, kNak) + kCancelS);
  EXPECT_NE(screen().find("***Cancelled by Receiver"), std::string::npos);
  EXPECT_EQ(keys.pending(), 0u);
}

// Alt-H cancels either way as Alt-R and Alt-T do (the far end cannot be
// kept waiting for the answer), then asks to hang up.
TEST_F(XmodemTransfer, AltHCancelsAsTheTransfersOwnKeyDoesThenAsksToHangUp) {
  struct Way {
    const char* name;
    bool receiving;
    const char* cancelled;
    const char* ended;
  };
  const Way ways[] = {
      {"receipt", true, "***Cancelled by Receiver", "===RECEIPT OF FILE B:IO.BIN TERMINATED==="},
      {"transmission", false, "***Cancelled by Transmitter",
       "===TRANSMISSION OF FILE B:IO.BIN TERMINATED==="},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    screen_clear(dev);
    com1.clear_sent();
    size_t dtr_changes = com1.dtr_changes().size();
    if (way.receiving)
      receive_into("IO.BIN");
    else
      send_from("IO.BIN", "abc");
    keys.at_tick(clock.ticks() + 100).extended(scan::kAltH).at_tick(clock.ticks() + 400).type("y");
    Next next = way.receiving ? receive() : transmit();
    EXPECT_EQ(next.step, Step::Idle);
    EXPECT_FALSE(s.capture.active || s.transmit.active);
    EXPECT_NE(com1.sent().find(kCancelS), std::string::npos);
    std::string text = screen();
    size_t cancelled = text.find(way.cancelled);
    size_t ended = text.find(way.ended);
    size_t asked = text.find("Hang up (y/n)?");
    size_t hung = text.find("===HUNG UP===");
    ASSERT_NE(hung, std::string::npos) << text;
    EXPECT_LT(cancelled, ended);
    EXPECT_LT(ended, asked);
    EXPECT_LT(asked, hung);
    EXPECT_EQ(com1.dtr_changes().size(), dtr_changes + 2);
    EXPECT_FALSE(s.xmodem.hang_up_asked);
  }
}

// The receiver's cancel drops what the sender still has on its way: none of
// it shows on the terminal afterwards.
TEST_F(XmodemTransfer, TheReceiversCancelDropsWhatTheSenderStillSends) {
  receive_into("IN.BIN");
  com1.on_send([&](std::string_view sent) {
    if (sent == kNakS) com1.deliver(build_frame(1, std::string(128, 'q')) + std::string(300, 'q'));
  });
  keys.extended(19);  // Alt-R, seen after the start wait's first read
  receive();
  EXPECT_TRUE(com1.sent().ends_with(kCancelS));
  EXPECT_NE(screen().find("***Cancelled by Receiver"), std::string::npos);
  EXPECT_EQ(screen().find("qqqq"), std::string::npos) << screen();
}

TEST_F(XmodemTransfer, LineNoiseResumesTheStartWaitAndTheFileStillArrives) {
  std::string file = random_bytes(1000, 3);
  RemoteSender far = sender(file);
  far.attach();
  receive_into("IN.BIN");
  // Fails the next read of the line, before a block has been stored. The file must still come out
  // as exactly 8 blocks, with none lost or doubled.
  com1.fail_next_read(57);
  receive();
  std::string expect = file;
  expect.resize(1024, '\0');
  EXPECT_EQ(disk.get("IN.BIN"), expect);
  EXPECT_NE(screen().find("<<>>"), std::string::npos);
}

TEST_F(XmodemTransfer, AFullDiskCancelsTheReceipt) {
  RemoteSender far = sender(random_bytes(1000, 4));
  far.attach();
  receive_into("IN.BIN");
  disk.fail_after_bytes(256, 61);
  receive();
  std::string text = screen();
  EXPECT_NE(text.find("Received Block # 3 *** DISK IS FULL\n***Cancelled by Receiver\n"),
            std::string::npos)
      << text;
  EXPECT_TRUE(com1.sent().ends_with(kCancelS));
  EXPECT_EQ(count_of(com1.sent(), kAck),
            2u);  // the block that did not reach the disk is not acknowledged
  EXPECT_FALSE(s.capture.active);
}

TEST_F(XmodemTransfer, TheTransmitterSendsTheFileAndEndsWithEot) {
  uint8_t user_format = com1.line_controls().back();
  std::string file = random_bytes(300, 5);
  RemoteReceiver far(com1, clock);
  far.attach(30);
  send_from("SEND.BIN", file);
  transmit();
  EXPECT_EQ(com1.sent(), frames_of(file) + kEotS);
  std::string expect = file;
  expect.resize(384, '\0');
  EXPECT_EQ(far.received, expect);
  std::string text = screen();
  EXPECT_NE(text.find("===TRANSMIT FILE WITH XMODEM===\n\n***Holding for Start...\n"
                      "Sending Block # 1 - verified\nSending Block # 2 - verified\n"
                      "Sending Block # 3 - verified\n***Sending End Marker - verified\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("===END OF FILE  B:SEND.BIN==="), std::string::npos);
  EXPECT_FALSE(s.transmit.active);
  EXPECT_FALSE(file_is_open(dev, kTransmitChannel));
  EXPECT_EQ(com1.line_controls().back(), user_format);
}

TEST_F(XmodemTransfer, ALargeFileGoesOutPastRecord32767) {
  // Makes 33001 blocks, more than a signed 16-bit record number can hold (32767). The last one
  // travels as number 33001 & 0xFF = 233.
  std::string file = random_bytes(33000 * 128 + 5, 6);
  RemoteReceiver far(com1, clock);
  far.attach(1);
  send_from("BIG.BIN", file);
  transmit();
  EXPECT_EQ(far.last_block, 33001);
  std::string expect = file;
  expect.resize(33001 * 128, '\0');
  // EXPECT_EQ would put both strings, over four million bytes each, into a failure message.
  EXPECT_TRUE(far.received == expect);
}

TEST_F(XmodemTransfer, NoStartNakCancelsAfterTenIntervals) {
  send_from("SEND.BIN", "abc");
  transmit();
  // No frame may go out before the receiver has asked for one.
  EXPECT_EQ(com1.sent(), kCancelS);
  EXPECT_GT(seconds(), 99.0);
  EXPECT_LT(seconds(), 101.0);
  std::string text = screen();
  EXPECT_NE(text.find("***Holding for Start...\n\n***Cancelled by Transmitter\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("===TRANSMISSION OF FILE B:SEND.BIN TERMINATED==="), std::string::npos);
}

// rx has ended and the shell prints its prompt in the same write as the
// ACK of the EOT: the transmission is done at once, no EOT follows (a shell
// takes it for Ctrl-D and logs out), and the prompt shows as received text.
TEST_F(XmodemTransfer, TheAckOfEotAndTheShellsPromptInOneReadEndTheTransmission) {
  send_from("SEND.BIN", "abc");
  com1.deliver_at_ticks(2, kNakS);
  com1.on_send([&](std::string_view sent) {
    if (sent.size() == kFrameSize) com1.deliver(kAckS);
    if (sent == kEotS) com1.deliver("\x06\r\nuser@host:~$ ");
  });
  // The user's way out of an EOT sent for ever (Alt-T), and Enter at the
  // prompt that the same key gives once the transmission is over.
  keys.at_tick(18.2 * 60).extended(20).enter();
  Next next = transmit();
  EXPECT_EQ(next.step, Step::Idle);
  EXPECT_EQ(com1.sent(), frames_of("abc") + kEotS);
  std::string text = screen();
  EXPECT_NE(text.find("***Sending End Marker - verified\n\n===END OF FILE  B:SEND.BIN===\n\n"
                      "user@host:~$"),
            std::string::npos)
      << text;
  EXPECT_FALSE(s.transmit.active);
}

// The same rule on a noisy line: an answer doubled is one answer.
TEST_F(XmodemTransfer, AnAnswerWithMoreBytesIsThatAnswerAndTheRestShowsAfterwards) {
  send_from("SEND.BIN", std::string(300, 'd'));
  com1.deliver_at_ticks(2, kNakS);
  bool first = true;
  com1.on_send([&](std::string_view sent) {
    if (sent.size() == kFrameSize)
      com1.deliver(first ? std::string("\x06x") : kAckS), first = false;
    if (sent == kEotS) com1.deliver(kAckS);
  });
  transmit();
  EXPECT_EQ(com1.sent(), frames_of(std::string(300, 'd')) + kEotS);
  EXPECT_LT(seconds(), 1.0);
  std::string text = screen();
  EXPECT_NE(text.find("Sending Block # 1 - verified\nSending Block # 2 - verified\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("===END OF FILE  B:SEND.BIN===\nx"), std::string::npos) << text;
}

// The call goes during a transmission: the modem's NO CARRIER ends it at
// once, with no cancel and no EOT into a dead call, and the NO CARRIER
// shows. So does a port that goes away (a carrier that drops on a port
// watching it).
TEST_F(XmodemTransfer, ACallThatEndsEndsTheTransmissionAndItsNoCarrierShows) {
  send_from("SEND.BIN", std::string(500, 'e'));
  com1.deliver_at_ticks(2, kNakS);
  int frames = 0;
  com1.on_send([&](std::string_view sent) {
    if (sent.size() != kFrameSize) return;
    if (++frames == 1) return com1.deliver(kAckS);
    com1.deliver_at_us(clock.now_us() + 1400000, "\r\nNO CARRIER\r\n");
  });
  Next next = transmit();
  EXPECT_EQ(next.step, Step::Idle);
  EXPECT_EQ(com1.sent(), frames_of(std::string(500, 'e')).substr(0, 2 * kFrameSize));
  EXPECT_LT(seconds(), 2.0);
  std::string text = screen();
  EXPECT_NE(text.find("Sending Block # 2\n***Carrier Lost\n\n"
                      "===TRANSMISSION OF FILE B:SEND.BIN TERMINATED===\n\nNO CARRIER\n"),
            std::string::npos)
      << text;
  EXPECT_FALSE(s.transmit.active);
  EXPECT_FALSE(file_is_open(dev, kTransmitChannel));
}

TEST_F(XmodemTransfer, ACallThatEndsBeforeTheStartEndsTheTransmission) {
  send_from("SEND.BIN", "abc");
  com1.deliver_at_ticks(20, "\r\nNO CARRIER\r\n");
  transmit();
  EXPECT_EQ(com1.sent(), "");
  EXPECT_LT(seconds(), 2.0);
  std::string text = screen();
  EXPECT_NE(text.find("***Holding for Start...\n\n***Carrier Lost\n"), std::string::npos) << text;
  EXPECT_NE(text.find("TERMINATED===\n\nNO CARRIER\n"), std::string::npos) << text;
}

TEST_F(XmodemTransfer, APortThatGoesAwayEndsEitherTransferAtOnce) {
  for (bool sending : {true, false}) {
    SCOPED_TRACE(sending);
    screen_clear(dev);
    com1.clear_sent();
    if (!line_is_open(dev)) reopen_line(s);
    double start = seconds();
    if (sending) {
      send_from("SEND.BIN", std::string(500, 'f'));
      com1.deliver_at_us(clock.now_us() + 100000, kNakS);
      com1.on_send([&](std::string_view sent) {
        if (sent.size() == kFrameSize) com1.fail_next_read(57, true);
      });
      transmit();
    } else {
      RemoteSender far = sender(std::string(500, 'g'));
      far.attach();
      com1.on_send([&](std::string_view sent) {
        if (sent != kAckS) return far.answer(sent[0]);
        com1.fail_next_read(57, true);
      });
      receive_into("IN.BIN");
      receive();
    }
    EXPECT_LT(seconds() - start, 12.0);
    std::string text = screen();
    EXPECT_NE(text.find("<<>>"), std::string::npos) << text;
    EXPECT_NE(text.find("***Carrier Lost"), std::string::npos) << text;
    EXPECT_FALSE(com1.sent().ends_with(kCancelS));
    EXPECT_FALSE(s.transmit.active);
    EXPECT_FALSE(s.capture.active);
  }
}

TEST_F(XmodemTransfer, ACallThatEndsDuringAReceiptEndsItAndItsNoCarrierShows) {
  std::string file(300, 'h');
  receive_into("IN.BIN");
  int naks = 0;
  com1.on_send([&](std::string_view sent) {
    if (sent == kNakS && ++naks == 1) com1.deliver(build_frame(1, file.substr(0, 128)));
    if (sent == kAckS) com1.deliver_at_us(clock.now_us() + 1400000, "\r\nNO CARRIER\r\n");
  });
  Next next = receive();
  EXPECT_EQ(next.step, Step::Idle);
  EXPECT_EQ(disk.get("IN.BIN"), file.substr(0, 128));
  EXPECT_EQ(com1.sent(), kNakS + kAckS + kNakS);  // no cancel into a call that has gone
  EXPECT_LT(seconds(), 7.0);
  std::string text = screen();
  EXPECT_NE(text.find("Received Block # 1 - verified\n**Short Block in # 2\n***Carrier Lost\n\n"
                      "===RECEIPT OF FILE B:IN.BIN TERMINATED===\n\n\nNO CARRIER\n"),
            std::string::npos)
      << text;
  EXPECT_FALSE(s.capture.active);
}

TEST_F(XmodemTransfer, ACallThatEndsDuringTheStartWaitEndsTheReceipt) {
  receive_into("IN.BIN");
  com1.deliver_at_ticks(30, "\r\nNO CARRIER\r\n");
  receive();
  EXPECT_EQ(com1.sent(), kNakS);
  EXPECT_LT(seconds(), 3.0);
  std::string text = screen();
  EXPECT_NE(text.find("***Holding for Start...\n***Carrier Lost\n"), std::string::npos) << text;
  EXPECT_NE(text.find("NO CARRIER"), std::string::npos) << text;
}

// A block is the sender's whatever it holds: a file about modems may well
// hold the words.
TEST_F(XmodemTransfer, ABlockThatHoldsNoCarrierIsJustData) {
  std::string file = "log:\r\nNO CARRIER\r\n" + std::string(200, 'i');
  RemoteSender far = sender(file);
  far.attach();
  receive_into("IN.BIN");
  receive();
  std::string expect = file;
  expect.resize(256, '\0');
  EXPECT_EQ(disk.get("IN.BIN"), expect);
  EXPECT_NE(screen().find("***End of File - verified"), std::string::npos);
}

TEST_F(XmodemTransfer, AReceiverThatNeverAnswersEotGetsOneEvery10SecondsUntilAltT) {
  RemoteReceiver far(com1, clock);
  far.ack_eot = false;
  far.attach(1);
  send_from("SEND.BIN", "abc");
  keys.at_tick(18.2 * 95).extended(20);
  transmit();
  EXPECT_EQ(far.eots, 10);  // at 0, 10, ... 90 seconds
  EXPECT_TRUE(com1.sent().ends_with(kCancelS));
  EXPECT_NE(screen().find("***Cancelled by Transmitter"), std::string::npos);
  EXPECT_FALSE(s.transmit.active);
}

TEST_F(XmodemTransfer, CanFromTheReceiverTerminates) {
  send_from("SEND.BIN", std::string(500, 'q'));
  com1.deliver_at_ticks(1, kNakS);
  com1.on_send([&](std::string_view sent) {
    if (sent.size() == kFrameSize) com1.deliver(kCanS);
  });
  transmit();
  // Neither block 2 nor a cancel of our own nor EOT follows the receiver's CAN.
  EXPECT_EQ(com1.sent(), build_frame(1, std::string(128, 'q')));
  EXPECT_NE(screen().find("***Cancelled by Receiver"), std::string::npos);
  EXPECT_NE(screen().find("TERMINATED==="), std::string::npos);
}

TEST_F(XmodemTransfer, ALineTimingOutDuringAReceiptCancelsItAtTheLoopTop) {
  RemoteSender far = sender(random_bytes(1000, 5));
  far.attach();
  uint8_t format = com1.line_controls().back();
  receive_into("IN.BIN");
  com1.on_send([&](std::string_view sent) {
    if (sent == kAckS) com1.fail_next_write(24);
    far.answer(sent[0]);
  });
  Next next = receive();
  std::string text = screen();
  EXPECT_EQ(next.step, Step::Idle);
  EXPECT_NE(text.find("<<TIMEOUT>><<CHECK MODEM>>"), std::string::npos) << text;
  EXPECT_NE(text.find("***Cancelled by Receiver\n\n===RECEIPT OF FILE B:IN.BIN TERMINATED==="),
            std::string::npos)
      << text;
  EXPECT_TRUE(com1.sent().ends_with(kCancelS));
  EXPECT_FALSE(s.capture.active);
  EXPECT_FALSE(s.capture.xmodem);
  EXPECT_FALSE(file_is_open(dev, kCaptureChannel));
  EXPECT_EQ(com1.line_controls().back(), format);
}

TEST_F(XmodemTransfer, LineNoiseDuringATransmissionCancelsItAtTheLoopTop) {
  send_from("SEND.BIN", std::string(500, 'q'));
  com1.deliver_at_ticks(1, kNakS);
  com1.on_send([&](std::string_view sent) {
    if (sent.size() == kFrameSize) com1.fail_next_read(57);
  });
  transmit();
  std::string text = screen();
  EXPECT_NE(text.find("<<>>"), std::string::npos) << text;
  EXPECT_NE(text.find("***Cancelled by Transmitter"), std::string::npos) << text;
  EXPECT_TRUE(com1.sent().ends_with(kCancelS));
  EXPECT_FALSE(s.transmit.active);
  EXPECT_FALSE(file_is_open(dev, kTransmitChannel));
}

// The way a user starts them: Alt-R or Alt-T, then a name with "=X".
// With messages on, an XMODEM receipt tells the remote nothing before it
// begins (a ready message would reach the sender as garbage before the
// first NAK), and that the file was received at its end.
TEST_F(XmodemTransfer, AltRWithXAtThePromptReceivesTheFile) {
  s.line.messages = true;
  std::string file = random_bytes(700, 8);
  RemoteSender far = sender(file);
  far.attach();
  keys.extended(19).type("in.bin=x\r");
  Next next = settle(go(Step::LoopTop));
  EXPECT_EQ(next.step, Step::Idle);
  std::string expect = file;
  expect.resize(768, '\0');
  EXPECT_EQ(disk.get("IN.BIN"), expect);
  std::string text = screen();
  EXPECT_NE(text.find("===RECEIVE FILE WITH XMODEM==="), std::string::npos) << text;
  EXPECT_NE(text.find("***End of File - verified"), std::string::npos) << text;
  EXPECT_NE(text.find("===RECEIPT OF FILE B:IN.BIN TERMINATED==="), std::string::npos) << text;
  EXPECT_FALSE(s.capture.active);
  EXPECT_EQ(com1.sent().substr(0, 1), kNakS);
  EXPECT_EQ(com1.sent().find("READY"), std::string::npos);
  EXPECT_TRUE(com1.sent().ends_with("\x07\r===FILE RECEIVED===\r"));
}

TEST_F(XmodemTransfer, AltTWithXAtThePromptSendsTheFile) {
  std::string file = random_bytes(700, 9);
  disk.put("OUT.BIN", file);
  RemoteReceiver far(com1, clock);
  far.attach(30);
  keys.extended(20).type("out.bin=x\r");
  Next next = settle(go(Step::LoopTop));
  EXPECT_EQ(next.step, Step::Idle);
  std::string expect = file;
  expect.resize(768, '\0');
  EXPECT_EQ(far.received, expect);
  EXPECT_EQ(far.eots, 1);
  std::string text = screen();
  EXPECT_NE(text.find("===TRANSMIT FILE WITH XMODEM==="), std::string::npos) << text;
  EXPECT_NE(text.find("===END OF FILE  B:OUT.BIN==="), std::string::npos) << text;
  EXPECT_FALSE(s.transmit.active);
}

}  // namespace
}  // namespace qv::test
