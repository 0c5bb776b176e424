// The YMODEM and ZMODEM transfers in the whole program on the test doubles:
// the far end is our own engine of the other side, answering on the
// simulated line, so that every screen, file and byte on the line can be
// checked on virtual time.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "session/line_settings.h"
#include "support/batch_link.h"
#include "terminal/ansi_mode.h"
#include "transfer/transfer_rig.h"
#include "transfer/ymodem_engine.h"
#include "transfer/zmodem_receiver.h"
#include "transfer/zmodem_sender.h"

namespace qv::test {
namespace {

// The far end's sender: it sends what its machine makes as soon as it is
// asked (a clean line takes everything at once), and its opening when told.
template <class Sender>
struct FarSender {
  // Keeps references to the line and the clock, and start() hands the line a callback that holds
  // this object's address, so the object has to stay alive and in place while our side may still
  // send.
  FarSender(SimulatedLine& l, VirtualClock& c, std::vector<BatchFile> f)
      : line(l), clock(c), files(std::move(f)) {}
  SimulatedLine& line;
  VirtualClock& clock;
  std::vector<BatchFile> files;
  Sender x;
  // Index of the file to be offered next. pump() moves it on before the offer goes to the machine,
  // so the file whose data is being read is files[next - 1].
  size_t next = 0;
  std::string sent_here;  // everything our side sent it
  // A spoiler of what goes to our side, for the hostile cases.
  std::function<void(std::string&)> spoil;
  // A slow line: what it sends arrives in pieces, one every so often.
  size_t piece = 0;
  int64_t piece_us = 0;
  // When the last piece already scheduled arrives. Later output queues behind it, which keeps the
  // pieces in order and the line at its slow rate.
  int64_t sent_until_us = 0;

  // Readies the machine and listens to our side, but puts nothing on the line. The opening waits
  // in x.to_send until the test calls pump(), so a test can set the scene in between.
  void start() {
    sender_begin(x, clock.now_us());
    line.on_send([this](std::string_view bytes) {
      sent_here += bytes;
      sender_input(x, bytes, clock.now_us());
      // A sender that was cancelled stops sending.
      if (x.ended == batch::Ended::CancelledThere) line.drop_undelivered();
      pump();
    });
  }
  // Feeds the machine files and data until it wants neither, then ships everything it made in one
  // go. The guard bounds the loop, so a machine that keeps asking gives a failed test instead of
  // one that hangs.
  void pump() {
    for (int guard = 0; guard < 100000; ++guard) {
      batch::SenderNeeds needs = sender_needs(x);
      if (needs == batch::SenderNeeds::NextFile) {
        if (next == files.size()) {
          // The loop goes on after this, because the machine may still have needs to state once it
          // knows the list is at its end.
          sender_no_more_files(x, clock.now_us());
          continue;
        }
        // The third value is taken before next moves on, so it counts this file too: with two
        // files, the first offer says 2 and the second 1.
        batch::FileInfo info{files[next].name, static_cast<int64_t>(files[next].bytes.size()),
                             static_cast<int>(files.size() - next), 0};
        ++next;
        sender_next_file(x, info, clock.now_us());
        continue;
      }
      if (needs != batch::SenderNeeds::Data) break;
      const std::string& b = files[next - 1].bytes;
      // The place comes from the machine for each piece and not from a count kept here, so a
      // receiver that asks for a later start gets the file from there.
      auto at = static_cast<size_t>(data_offset(x));
      // The min keeps substr from throwing when the place lies past the end; the piece is then
      // empty.
      std::string piece = b.substr(std::min(at, b.size()), data_wanted(x));
      // The third argument marks the last piece. For the 11 bytes of "hello world" read whole from
      // 0, 0 + 11 >= 11 holds; an empty file gives 0 >= 0 and is finished with its first, empty
      // piece.
      sender_data(x, piece, at + piece.size() >= b.size(), clock.now_us());
    }
    // The tests judge the far end by x.ended and by what reached our side, so its events are
    // dropped before they pile up.
    x.events.clear();
    if (x.to_send.empty()) return;
    if (spoil) spoil(x.to_send);
    if (piece == 0) {
      line.deliver(x.to_send);
    } else {
      // After a quiet spell the count starts from now, otherwise from the last piece still due.
      // With 4096 bytes every 100 ms, 10000 bytes on an idle line become 4096, 4096 and 1808, due
      // after 100, 200 and 300 ms.
      sent_until_us = std::max(sent_until_us, clock.now_us());
      for (size_t at = 0; at < x.to_send.size(); at += piece) {
        sent_until_us += piece_us;
        line.deliver_at_us(sent_until_us, x.to_send.substr(at, piece));
      }
    }
    // Without this the next pump() would send the same bytes again.
    x.to_send.clear();
  }
  int64_t bytes_sent() const { return static_cast<int64_t>(sent_here.size()); }
};

// The far end's receiver: every file it is offered, kept by the name given.
template <class Receiver>
struct FarReceiver {
  FarReceiver(SimulatedLine& l, VirtualClock& c) : line(l), clock(c) {}
  SimulatedLine& line;
  VirtualClock& clock;
  Receiver r;
  std::map<std::string, std::string> files;
  std::string current;

  // Unlike the sender's start(), this also sends what the machine has ready, so a test needs no
  // second call.
  void start() {
    receiver_begin(r, clock.now_us());
    line.on_send([this](std::string_view bytes) {
      std::string rest(bytes);
      for (int guard = 0; guard < 64 && !rest.empty(); ++guard) {
        // receiver_input returns how many bytes it used, and the rest is offered again. take()
        // runs in between so that an offer is accepted before the bytes after it are read. If
        // nothing is used, the guard ends the loop and the rest is dropped.
        rest.erase(0, receiver_input(r, rest, clock.now_us()));
        take();
      }
    });
    take();
  }
  void take() {
    for (int guard = 0; guard < 64 && !r.events.empty(); ++guard) {
      // The queue is swapped for an empty one before the walk, since receiver_accept works on the
      // same machine and may add events; changing the vector being walked would break the loop.
      // The outer loop picks up whatever was added.
      for (batch::ReceiverEvent& e : std::exchange(r.events, {})) {
        if (e.kind == batch::ReceiverEvent::Offered) {
          current = e.offer.name;
          files[current].clear();
          // Accepts from place 0 every time: this far end does not resume, and a name offered
          // twice starts over with empty contents.
          receiver_accept(r, 0, clock.now_us());
        }
        if (e.kind == batch::ReceiverEvent::Data) files[current] += e.bytes;
      }
    }
    if (!r.to_send.empty()) line.deliver(r.to_send);
    r.to_send.clear();
  }
};

class BatchTransferTest : public TransferTest {
 protected:
  // The terminal's loop until it idles, the far end answering meanwhile.
  void run() { settle(go(Step::LoopTop)); }
  // The names in the drive's folder, each followed by a space, so that a test can cut "NAME " out
  // of the string. They are sorted because a directory iterator promises no order.
  std::string host_files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(disk.dir()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& n : names) out += n + " ";
    return out;
  }
};

using ZFarSender = FarSender<zmodem::Sender>;

TEST_F(BatchTransferTest, ASendersOpeningStartsTheDownloadByItself) {
  ZFarSender far(com1, clock, {{"notes.txt", "hello world"}});
  far.start();
  // Put on the screen before pump() releases the opening, so that the opening's text lands below
  // the command, as it would on a real host.
  screen_put(dev, "$ sz notes.txt\r");
  far.pump();
  run();
  EXPECT_EQ(rows(1, 8),  // the sender's "rz" and CR shown as received text
            "$ sz notes.txt\n"
            "rz\n"
            "===RECEIVE FILES WITH ZMODEM===\n"
            "\n"
            "Receiving B:NOTES.TXT (sent as notes.txt), 11 bytes\n"
            "B:NOTES.TXT complete, 11 bytes, 0.0 KB/s\n"
            "\n"
            "===RECEIPT OF FILE B:NOTES.TXT TERMINATED===\n");
  // Nothing may follow the closing line: bytes from the end of the session must not show up as
  // text.
  EXPECT_EQ(row(9), "");
  EXPECT_EQ(disk.get("NOTES.TXT"), "hello world");
  EXPECT_EQ(far.x.ended, batch::Ended::Complete);
  EXPECT_FALSE(s.capture.active);
  EXPECT_EQ(row(25), " " + std::string(kHelpLine));
}

TEST_F(BatchTransferTest, NoDownloadStartsWhenItIsOffOrForStrayStars) {
  s.options.auto_download = false;
  ZFarSender far(com1, clock, {{"x.bin", "abc"}});
  far.start();
  far.pump();
  run();
  EXPECT_FALSE(disk.exists("X.BIN"));
  EXPECT_EQ(screen().find("RECEIVE FILES"), std::string::npos);

  s.options.auto_download = true;
  // Detaches the first far end, which would otherwise answer in the second half.
  com1.on_send(nullptr);
  // Stars in plain text, then a well-formed hex header of type 01, ZRINIT, which a receiver sends;
  // a sender opens with ZRQINIT, type 00. The literal is split after \x18 because B is a hex digit
  // and would be read as part of the escape.
  com1.deliver(
      "** bold ** and **\x18"
      "B0100000023be50\r\n");
  run();
  EXPECT_EQ(screen().find("RECEIVE FILES"), std::string::npos);
  EXPECT_NE(screen().find("** bold **"), std::string::npos);
}

// Whatever the screen mode, the opening is found in the text as it came.
TEST_F(BatchTransferTest, TheDownloadStartsInEveryScreenMode) {
  struct Mode {
    const char* name;
    void (*set)(SessionState&);
  };
  const Mode modes[] = {
      {"split screen", [](SessionState& st) { st.split.on = true; }},
      {"IBM 3101", [](SessionState& st) { st.ibm3101.on = true; }},
      {"a screen code being collected",
       [](SessionState& st) {
         st.screen_codes.collecting = true;
         st.screen_codes.sequence = "\x1b[";
       }},
      {"ANSI mode", [](SessionState& st) { ansi_enter(st); }},
      {"ANSI mode in a sequence",
       [](SessionState& st) {
         // The sequence is left half open, so the sender's opening arrives while ANSI mode still
         // waits for the end of its parameters.
         ansi_enter(st);
         ansi_receive(st, "\x1b[1;");
       }},
  };
  int n = 0;
  for (const Mode& m : modes) {
    SCOPED_TRACE(m.name);
    m.set(s);
    // A new name for each mode, so that a file left by an earlier pass cannot satisfy the check or
    // force a renaming.
    std::string name = "M" + std::to_string(++n) + ".BIN";
    ZFarSender far(com1, clock, {{name, "mode " + std::to_string(n)}});
    far.start();
    far.pump();
    run();
    EXPECT_EQ(disk.get(name), "mode " + std::to_string(n));
    // The session is shared by all passes, so each mode is undone here; otherwise the next pass
    // would test two modes at once.
    s.split.on = s.ibm3101.on = false;
    s.screen_codes = {};
    if (s.ansi.on) ansi_leave(s);
  }
}

// Names from the far end are made safe; no file outside the drive's folder,
// none written over: a name taken gets a new one, and the user is told.
TEST_F(BatchTransferTest, NamesFromTheFarEndAreNeverTrusted) {
  disk.put("REPORT.TXT", "mine");
  // Taken after REPORT.TXT is put, so that file belongs to the state the folder must come back to
  // once the new names are cut out.
  std::string before = host_files();
  // The contents "1" to "7" tie each kept file to its offer. The explicit length 10 keeps the NUL
  // and the x after it in the fourth name; a plain literal would end at the NUL.
  std::vector<BatchFile> files = {
      {"../../etc/passwd", "1"},
      {"/tmp/abs.txt", "2"},
      {"..\\..\\win.ini", "3"},
      {std::string("ctl\x01\x1b[2J\0x", 10), "4"},
      {std::string(300, 'L') + ".txt", "5"},
      {"report.txt", "6"},
      {"", "7"},
  };
  ZFarSender far(com1, clock, files);
  far.start();
  far.pump();
  run();
  EXPECT_EQ(far.x.ended, batch::Ended::Complete);
  // In CTL___2J the underscores stand for \x01, ESC and the bracket, and nothing after the NUL
  // remains. The 300 L's are cut to eight with the extension kept.
  const std::vector<std::pair<std::string, std::string>> kept = {
      {"PASSWD", "1"},       {"ABS.TXT", "2"},     {"WIN.INI", "3"}, {"CTL___2J", "4"},
      {"LLLLLLLL.TXT", "5"}, {"REPORT1.TXT", "6"}, {"NONAME", "7"},
  };
  for (const auto& [name, bytes] : kept) EXPECT_EQ(disk.get(name), bytes) << name;
  EXPECT_EQ(disk.get("REPORT.TXT"), "mine");
  // Nothing else appeared in the drive's folder, and nothing beside it.
  std::vector<std::string> expected;
  for (const auto& k : kept) expected.push_back(k.first);
  std::string after = host_files();
  for (const std::string& name : expected) {
    size_t at = after.find(name + " ");
    ASSERT_NE(at, std::string::npos) << name;
    after.erase(at, name.size() + 1);
  }
  EXPECT_EQ(after, before);
  EXPECT_NE(screen().find("Receiving report.txt as B:REPORT1.TXT (B:REPORT.TXT is there)"),
            std::string::npos);
}

TEST_F(BatchTransferTest, AltRWithZReceivesIntoTheDriveTheFirstByTheGivenName) {
  disk.put("FIRST.BIN", "an older file, replaced as =X replaces it");
  // Seven data bits and stripping would both damage binary data, so the transfer has to change
  // them, and the checks below look for both messages.
  s.line.data_bits = "7";
  s.line.strip_count = 1;
  ZFarSender far(com1, clock, {{"one.bin", "first"}, {"two.bin", "second"}});
  far.start();
  far.pump();
  press(scan::kAltR, "first.bin=z\r");
  EXPECT_EQ(disk.get("FIRST.BIN"), "first");
  EXPECT_EQ(disk.get("TWO.BIN"), "second");
  EXPECT_FALSE(disk.exists("ONE.BIN"));
  std::string text = screen();
  EXPECT_NE(text.find("***Automatically converting to 8 databits for XMODEM***\n"
                      "*** Stripping disabled for XMODEM ***\n"),
            std::string::npos);
  EXPECT_NE(text.find("===RECEIVE FILES WITH ZMODEM===\n\n***Holding for Start...\n"
                      "Receiving B:FIRST.BIN (sent as one.bin), 5 bytes\n"),
            std::string::npos);
  EXPECT_NE(text.find("===RECEIPT OF FILE B:TWO.BIN TERMINATED==="), std::string::npos);
  EXPECT_EQ(s.line.strip_count, 0);
  // The line ran 8 bits without parity meanwhile and has its own format back.
  ASSERT_GE(com1.line_controls().size(), 2u);
  EXPECT_EQ(com1.line_controls().back(), line_control_value(s.line.parity, "7", s.line.stop_bits));
}

TEST_F(BatchTransferTest, AltTSendsEveryFileThePatternNames) {
  disk.put("A.TXT", "alpha");
  // More than 65535 bytes, so a count held in 16 bits would not get through.
  disk.put("B.TXT", std::string(70000, 'b'));
  disk.put("C.BIN", "not this one");
  for (bool z : {true, false}) {
    SCOPED_TRACE(z ? "ZMODEM" : "YMODEM");
    // Clears the first protocol's messages, which would otherwise satisfy the searches of the
    // second pass.
    fresh_screen();
    std::map<std::string, std::string> got;
    if (z) {
      FarReceiver<zmodem::Receiver> far(com1, clock);
      far.start();
      press(scan::kAltT, "*.txt=Z\r");
      got = far.files;
    } else {
      FarReceiver<ymodem::Receiver> far(com1, clock);
      far.start();
      press(scan::kAltT, "*.txt=Y\r");
      got = far.files;
    }
    // Indexing a missing name gives an empty string, which fails the comparison. For C.BIN count()
    // is used, as it tells a missing file from an empty one.
    EXPECT_EQ(got["A.TXT"], "alpha");
    EXPECT_EQ(got["B.TXT"], std::string(70000, 'b'));
    EXPECT_EQ(got.count("C.BIN"), 0u);
    EXPECT_NE(screen().find("Sending B:A.TXT, 5 bytes\nB:A.TXT complete, 5 bytes"),
              std::string::npos);
    EXPECT_NE(screen().find("===END OF FILE  B:*.TXT==="), std::string::npos);
    EXPECT_FALSE(s.transmit.active);
  }
}

// The user's Alt-R cuts a download; offered again in this run, the same
// file goes on where it stopped, the sender asked for the rest only.
TEST_F(BatchTransferTest, ADownloadCutShortGoesOnWhereItStopped) {
  std::string big = pseudo_random_bytes(100000, 7);
  ZFarSender first(com1, clock, {{"big.bin", big}});
  // 100000 bytes in pieces of 4096 are about 25 pieces, some 2.5 seconds, which leaves room for
  // the key at tick 18 to fall in the middle.
  first.piece = 4096;
  first.piece_us = 100'000;
  first.start();
  first.pump();
  keys.at_tick(18).extended(scan::kAltR);
  run();
  std::string cut = disk.get("BIG.BIN");
  // If the key came too early or too late, the resumption below would prove nothing, so the test
  // stops here.
  ASSERT_GT(cut.size(), 0u);
  ASSERT_LT(cut.size(), big.size());
  EXPECT_EQ(cut, big.substr(0, cut.size()));
  EXPECT_NE(
      screen().find("B:BIG.BIN cancelled, " + std::to_string(cut.size()) + " of 100000 bytes"),
      std::string::npos);
  EXPECT_NE(screen().find("***Cancelled by Receiver"), std::string::npos);
  EXPECT_EQ(first.x.ended, batch::Ended::CancelledThere);

  fresh_screen();
  // A new sender with the whole file and no memory of the first. It takes over the line's
  // callback, and the place to go on from can only come from our side.
  ZFarSender again(com1, clock, {{"big.bin", big}});
  again.start();
  again.pump();
  run();
  EXPECT_EQ(disk.get("BIG.BIN"), big);
  EXPECT_NE(screen().find("Resuming B:BIG.BIN at " + std::to_string(cut.size()) + ", 100000 bytes"),
            std::string::npos);
  EXPECT_LT(again.bytes_sent(), static_cast<int64_t>(big.size() - cut.size() / 2));
  // Resuming has to continue the same file, not take a numbered name as for a stranger's file.
  EXPECT_FALSE(disk.exists("BIG1.BIN"));
}

TEST_F(BatchTransferTest, RowTwentyFiveShowsTheProgressAFewTimesASecond) {
  std::string big = pseudo_random_bytes(100000, 8);
  ZFarSender far(com1, clock, {{"big.bin", big}});
  far.piece = 4096;
  far.piece_us = 100'000;
  far.start();
  far.pump();
  std::vector<std::string> shown;
  // Looks at row 25 whenever the virtual clock waits and keeps it only if it changed, so the list
  // counts redraws and not waits.
  clock.on_wait = [&] {
    std::string r = row(25);
    if (shown.empty() || shown.back() != r) shown.push_back(r);
  };
  run();
  // The callback refers to the local list, so it is removed once the run is over.
  clock.on_wait = nullptr;
  std::vector<std::string> progress;
  for (const std::string& r : shown)
    if (r.find(" BIG.BIN ") != std::string::npos) progress.push_back(r);
  // 2.5 seconds of transfer: about ten looks, not one for each piece.
  EXPECT_GE(progress.size(), 5u);
  EXPECT_LE(progress.size(), 14u);
  // The EXPECTs above let the test go on, and indexing an empty list below would be undefined.
  ASSERT_FALSE(progress.empty());
  const std::string& mid = progress[progress.size() / 2];
  EXPECT_NE(mid.find(" of 100000  "), std::string::npos) << mid;
  EXPECT_NE(mid.find("% "), std::string::npos) << mid;
  EXPECT_NE(mid.find(" KB/s  "), std::string::npos) << mid;
  EXPECT_NE(mid.find(" left  0 errors"), std::string::npos) << mid;
  EXPECT_LE(mid.size(), 80u);
}

TEST_F(BatchTransferTest, AFullDiskCancelsAndKeepsWhatWasWritten) {
  std::string big = pseudo_random_bytes(300000, 9);
  ZFarSender far(com1, clock, {{"big.bin", big}});
  far.start();
  far.pump();
  // Set before run(), where our side starts to read the line and write the file; until then the
  // far end's opening only waits.
  disk.fail_after_bytes(150000, 61);
  run();
  disk.clear_faults();
  std::string kept = disk.get("BIG.BIN");
  // No exact size is asked for, only that what was kept is an unbroken beginning of the file.
  EXPECT_EQ(kept, big.substr(0, kept.size()));
  EXPECT_GT(kept.size(), 0u);
  std::string text = screen();
  EXPECT_NE(text.find("*** DISK IS FULL"), std::string::npos);
  EXPECT_NE(text.find("***Cancelled by Receiver"), std::string::npos);
  EXPECT_EQ(far.x.ended, batch::Ended::CancelledThere);
  EXPECT_FALSE(s.capture.active);
}

TEST_F(BatchTransferTest, ACallThatEndsEndsTheTransfer) {
  std::string big = pseudo_random_bytes(100000, 10);
  ZFarSender far(com1, clock, {{"big.bin", big}});
  far.piece = 4096;
  far.piece_us = 100'000;
  far.start();
  far.pump();
  // The modem says NO CARRIER a second in.
  bool dropped = false;
  // The source returns the time it next wants to be called, or -1 for none. Asking for 1'000'000
  // makes the clock stop there, and the flag makes the drop happen once.
  clock.add_source(
      [&]() -> int64_t {
        if (dropped) return -1;
        if (clock.now_us() < 1'000'000) return 1'000'000;
        com1.set_call_state(CallState::None);
        // Pieces already scheduled would otherwise still arrive after the carrier is gone.
        com1.drop_undelivered();
        dropped = true;
        return -1;
      },
      VirtualClock::SourceKind::Line);
  run();
  EXPECT_NE(screen().find("***Carrier Lost"), std::string::npos);
  EXPECT_NE(screen().find("===RECEIPT OF FILE B:BIG.BIN TERMINATED==="), std::string::npos);
  EXPECT_FALSE(s.capture.active);
}

// Alt-H while a file moves: the transfer is cancelled first (the far end
// waits on it), then the question is asked and the line hangs up.
TEST_F(BatchTransferTest, AltHCancelsTheTransferThenAsksToHangUp) {
  disk.put("OUT.BIN", pseudo_random_bytes(200000, 12));
  for (bool receiving : {true, false}) {
    SCOPED_TRACE(receiving ? "receipt" : "transmission");
    fresh_screen();
    // The line's record grows over both passes, so the check at the end compares with the count at
    // the start of this one.
    size_t dtr_changes = com1.dtr_changes().size();
    if (!receiving) keys.extended(scan::kAltT).type("out.bin=Z\r");
    // Ticks are counted from now because the second pass starts later on the same clock. The y
    // comes 21 ticks after Alt-H, leaving time for the cancelling and the question.
    keys.at_tick(clock.ticks() + 9).extended(scan::kAltH).at_tick(clock.ticks() + 30).type("y");
    if (receiving) {
      ZFarSender far(com1, clock, {{"big.bin", pseudo_random_bytes(100000, 13)}});
      far.piece = 4096;
      far.piece_us = 100'000;
      far.start();
      far.pump();
      run();
      EXPECT_EQ(far.x.ended, batch::Ended::CancelledThere);
    } else {
      // Makes sending take virtual time, so that the file is still on its way when Alt-H comes.
      com1.set_send_time_us(50);
      FarReceiver<zmodem::Receiver> far(com1, clock);
      far.start();
      run();
      com1.set_send_time_us(0);
    }
    EXPECT_FALSE(s.capture.active || s.transmit.active);
    std::string text = screen();
    size_t cancelled =
        text.find(receiving ? "***Cancelled by Receiver" : "***Cancelled by Transmitter");
    size_t ended = text.find(receiving ? "===RECEIPT OF FILE B:BIG.BIN TERMINATED==="
                                       : "===TRANSMISSION OF FILE B:OUT.BIN TERMINATED===");
    size_t asked = text.find("Hang up (y/n)?");
    size_t hung = text.find("===HUNG UP===");
    // A text not found gives npos, the largest size_t. In the chain below that fails the
    // comparison for each of the first three, but as the last it would pass, hence this check.
    ASSERT_NE(hung, std::string::npos) << text;
    EXPECT_LT(cancelled, ended);
    EXPECT_LT(ended, asked);
    EXPECT_LT(asked, hung);
    EXPECT_EQ(com1.dtr_changes().size(), dtr_changes + 2);
  }
}

// A hostile sender: a size that lies, garbage between its frames.
TEST_F(BatchTransferTest, AHostileSenderGetsOnlyItsCheckedData) {
  std::string data = pseudo_random_bytes(20000, 11);
  ZFarSender far(com1, clock, {{"lie.bin", data}});
  int n = 0;
  // Puts noise before each batch and leaves the batch itself whole. The two CANs fall short of the
  // five in a row that cancel a ZMODEM session, and the two stars look like the start of a hex
  // header.
  far.spoil = [&](std::string& out) { out = "garbage\x18\x18 ** " + std::to_string(++n) + out; };
  far.start();
  // The offer says 10 bytes where 20000 come.
  far.x.file.size = 0;
  far.pump();
  run();
  EXPECT_EQ(disk.get("LIE.BIN"), data);
}

}  // namespace
}  // namespace qv::test
