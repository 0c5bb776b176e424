#include "transfer/transmit.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/channels.h"
#include "devices/scan_codes.h"
#include "transfer/transfer_rig.h"

namespace qv {
namespace {

constexpr std::string_view kStart = "\r0 '===START OF FILE===\x07\r";
constexpr std::string_view kEnd = "65529 '===END OF FILE===\x07\r";
constexpr std::string_view kTerminated = "\r===TRANSMISSION OF FILE  TERMINATED===    \x07\r";

// Printable text in lines of 10 with CR LF, no end mark anywhere.
std::string text_of(size_t size) {
  std::string text;
  for (size_t i = 0; text.size() < size; ++i)
    text += (i % 12 == 10) ? '\r' : (i % 12 == 11) ? '\n' : static_cast<char>('a' + i % 26);
  text.resize(size);
  return text;
}

class Transmit : public test::TransferTest {
 protected:
  struct Send {
    std::string bytes;
    double tick;
    std::string figure;  // row 25, columns 74-78, when it was sent
  };

  void SetUp() override {
    TransferTest::SetUp();
    com1.on_send([this](std::string_view sent) {
      std::string figure;
      for (int c = 74; c <= 78; ++c) figure += static_cast<char>(screen_char_at(dev, 25, c));
      sends.push_back({std::string(sent), clock.ticks(), figure});
      if (on_line) on_line(sent);
    });
  }

  void transmit(std::string_view name, std::string_view bytes, std::string_view reply) {
    disk.put(name, bytes);
    press(scan::kAltT, reply);
  }

  std::vector<Send> sends;
  std::function<void(std::string_view)> on_line;
};

TEST_F(Transmit, PlainSendsTwoBlocksAndTheLast44BytesWithTheMessages) {
  s.line.messages = true;
  std::string file = text_of(300);
  transmit("F.TXT", file, "f.txt\r");
  EXPECT_EQ(com1.sent(), std::string(kStart) + file + std::string(kEnd));
  ASSERT_EQ(sends.size(), 5u);
  EXPECT_EQ(sends[1].bytes, file.substr(0, 128));
  EXPECT_EQ(sends[1].figure, "  0.1");  // 172 bytes at 1800 a minute
  EXPECT_EQ(sends[2].figure, "  0.0");
  EXPECT_EQ(sends[3].bytes, file.substr(256));
  EXPECT_FALSE(s.transmit.active);
  EXPECT_FALSE(file_is_open(dev, kTransmitChannel));
  EXPECT_NE(screen().find("===END OF FILE  B:F.TXT==="), std::string::npos);
  // The text shows without its line feeds: one row per line.
  EXPECT_NE(screen().find("\nabcdefghij\nmnopqrstuv\nyzabcdefgh\n"), std::string::npos);
  EXPECT_EQ(row(25), " " + std::string(kHelpLine));
}

TEST_F(Transmit, TheStatusLineWhileSending) {
  std::vector<std::string> status;
  on_line = [&](std::string_view) { status.push_back(row(25)); };
  transmit("F.TXT", text_of(300), "f.txt=p\r");
  ASSERT_FALSE(status.empty());
  EXPECT_EQ(status[0], "► Transmitting B:F.TXT=P (ALT-T to terminate)  percent remain:" +
                           std::string(11, ' ') + ".57");
  EXPECT_EQ(status.back().substr(status.back().size() - 3), ".15");
}

// 51,200 bytes start at "%1.00", then ".99": its last two columns blank.
TEST_F(Transmit, AShorterFigureLeavesNoDigitsOfTheOneBefore) {
  std::vector<std::string> figures;
  on_line = [&](std::string_view) {
    std::string figure;
    for (int c = 74; c <= 79; ++c) figure += static_cast<char>(screen_char_at(dev, 25, c));
    if (figures.empty() || figures.back() != figure) figures.push_back(figure);
  };
  transmit("L.TXT", text_of(51200), "l.txt=p\r");
  ASSERT_GE(figures.size(), 3u);
  EXPECT_EQ(figures[0], "%1.00 ");
  EXPECT_EQ(figures[1], ".99   ");
}

TEST_F(Transmit, AnEmptyFileSendsOnlyTheMessages) {
  s.line.messages = true;
  transmit("EMPTY", "", "empty\r");
  EXPECT_EQ(com1.sent(), std::string(kStart) + std::string(kEnd));
}

TEST_F(Transmit, TheEndMarkEndsTextOnlyInTheLastBlock) {
  std::string file = text_of(300);
  file[10] = '\x1a';
  file[200] = '\x1a';
  file[280] = '\x1a';
  transmit("M.TXT", file, "m.txt\r");
  EXPECT_EQ(com1.sent(), file.substr(0, 280));
  com1.clear_sent();
  transmit("M.TXT", file, "m.txt=b\r");
  EXPECT_EQ(com1.sent(), file);
  // A file of whole blocks has its last block too: the mark still ends it.
  std::string whole = text_of(256);
  whole[200] = '\x1a';
  com1.clear_sent();
  transmit("W.TXT", whole, "w.txt\r");
  EXPECT_EQ(com1.sent(), whole.substr(0, 200));
}

TEST_F(Transmit, BinarySendsEveryByteAndShowsNothing) {
  std::string file;
  for (int i = 0; i < 300; ++i) file += static_cast<char>(i * 7);
  std::vector<uint8_t> formats;
  on_line = [&](std::string_view) { formats.push_back(com1.line_controls().back()); };
  transmit("B.BIN", file, "b.bin=b\r");
  EXPECT_EQ(com1.sent(), file);
  // 8 data bits without parity while it runs, the 7 bits with even parity after.
  EXPECT_EQ(formats, std::vector<uint8_t>(3, 0x03));
  EXPECT_EQ(com1.line_controls().back(), 0x1a);
  EXPECT_NE(screen().find("\n(sending file as binary...)\n\n===END OF FILE  B:B.BIN===\n"),
            std::string::npos);
}

// Whatever resets the line format meanwhile (a capture that ends, a new
// set of parameters, the defaults applied again, an XMODEM receipt that
// ends), the rest of a binary file still goes at 8 data bits without
// parity; the line's own format comes back at its end.
TEST_F(Transmit, BinaryKeepsEightBitsWhateverCommandRunsMeanwhile) {
  std::string file;
  for (int i = 0; i < 600; ++i) file += static_cast<char>(i * 5 + 1);
  disk.put("B.BIN", file);
  struct Case {
    const char* name;
    std::function<void()> before;  // keys typed before the transmission
    std::function<void()> during;  // keys read after its first block
    uint8_t after;                 // the line's own format at the end
  };
  const Case cases[] = {
      {"a capture ends", [&] { keys.extended(scan::kAltR).type("cap.txt\r"); },
       [&] { keys.extended(scan::kAltR); }, 0x1a},
      {"new parameters", [] {}, [&] { keys.extended(scan::kAltP).type("3"); }, 0x1a},
      {"the parameters reset", [] {}, [&] { keys.extended(scan::kAltP).type("f"); }, 0x1a},
      {"the defaults applied again", [] {},
       [&] { keys.extended(scan::kAltF).type("\x1b\r").type("y").type("n"); }, 0x1a},
      {"an XMODEM receipt that ends", [] {},
       [&] {
         keys.extended(scan::kAltR).type("in.bin=x\r");
         keys.at_tick(clock.ticks() + 200).extended(scan::kAltR);
       },
       0x1a},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh_screen();
    com1.clear_sent();
    c.before();
    settle(go(Step::LoopTop));
    std::vector<uint8_t> formats;
    std::string blocks;
    on_line = [&](std::string_view sent) {
      if (sent.size() != 128 && sent.size() != 88) return;
      formats.push_back(com1.line_controls().back());
      blocks += sent;
    };
    keys.extended(scan::kAltT).type("b.bin=b\r");
    c.during();
    settle(go(Step::LoopTop));
    on_line = nullptr;
    EXPECT_FALSE(s.transmit.active);
    EXPECT_EQ(formats, std::vector<uint8_t>(5, 0x03));
    EXPECT_EQ(com1.line_controls().back(), c.after);
    EXPECT_EQ(blocks, file);
    if (s.capture.active) keys.extended(scan::kAltR), settle(go(Step::LoopTop));
  }
}

TEST_F(Transmit, PacedLinesGoOutWithABlankBeforeTheirCarriageReturn) {
  std::string file;
  while (file.size() < 130) file += "ABC\r\n";  // 128 bytes end inside a line
  transmit("P.TXT", file, "p.txt=p\r");
  std::string full;
  for (int i = 0; i < 25; ++i) full += "ABC \r";
  EXPECT_EQ(com1.sent(), full + "ABC" + "\r");
  EXPECT_EQ(row(4), "ABC");
}

TEST_F(Transmit, PacedWithADelayPauses36TicksAfterEachLine) {
  std::string file;
  for (int i = 0; i < 40; ++i) file += "L" + std::to_string(i % 10) + "\r\n";  // 160 bytes
  transmit("P.TXT", file, "p.txt=p2\r");
  std::vector<double> line_ends;
  for (const Send& send : sends)
    if (!send.bytes.empty() && send.bytes.back() == '\r') line_ends.push_back(send.tick);
  ASSERT_EQ(line_ends.size(), 40u);
  for (size_t i = 1; i < line_ends.size(); ++i)
    EXPECT_NEAR(line_ends[i] - line_ends[i - 1], 36, 0.01) << "line " << i;
}

TEST_F(Transmit, APauseBeyondTheLongestToneIsTheLongestTone) {
  transmit("P.TXT", "A\r\nB\r\n", "p.txt=p9999\r");
  ASSERT_EQ(sends.size(), 2u);
  EXPECT_NEAR(sends[1].tick - sends[0].tick, 65535, 0.01);
}

TEST_F(Transmit, PacedWaitsForThePromptOrTheSpaceBar) {
  std::string file;
  for (int i = 0; i < 30; ++i) file += "line\r\n";  // 180 bytes
  on_line = [&](std::string_view sent) {
    if (sent.back() == '\r') com1.deliver_at_ticks(clock.ticks() + 5, "ok\r\n>");
  };
  transmit("P.TXT", file, "p.txt=p>\r");
  std::vector<double> line_ends;
  for (const Send& send : sends)
    if (send.bytes.back() == '\r') line_ends.push_back(send.tick);
  ASSERT_EQ(line_ends.size(), 30u);
  for (size_t i = 1; i < line_ends.size(); ++i)
    EXPECT_NEAR(line_ends[i] - line_ends[i - 1], 5, 0.01) << "line " << i;
  EXPECT_NE(screen().find("\nok\n>line\nok\n>line\n"), std::string::npos);
  // No prompt comes: the space bar sends the next line.
  sends.clear();
  on_line = nullptr;
  disk.put("P.TXT", "one\r\ntwo\r\n");
  double start = clock.ticks();
  keys.extended(scan::kAltT)
      .type("p.txt=p>\r")
      .at_tick(start + 50)
      .type(" ")
      .at_tick(start + 80)
      .type(" ");
  settle(go(Step::LoopTop));
  ASSERT_EQ(sends.size(), 2u);
  EXPECT_NEAR(sends[1].tick - start, 50, 0.01);
}

TEST_F(Transmit, AnXoffHoldsUntilXonOrAltO) {
  std::string file = text_of(300);
  bool xoff_seen = false;
  clock.on_wait = [&] { xoff_seen = xoff_seen || screen().find("<<XOFF>>") != std::string::npos; };
  on_line = [&](std::string_view sent) {
    if (sent.size() != 128 || sends.size() != 1) return;
    com1.deliver("\x13");
    com1.deliver_at_ticks(100, "\x11");
  };
  transmit("F.TXT", file, "f.txt\r");
  ASSERT_EQ(sends.size(), 3u);
  EXPECT_NEAR(sends[1].tick, 100, 0.01);
  EXPECT_TRUE(xoff_seen);
  EXPECT_EQ(com1.sent(), file);
  // Alt-O lets it go on without an XON.
  sends.clear();
  com1.clear_sent();
  on_line = [&](std::string_view sent) {
    if (sent.size() == 128 && sends.size() == 1) com1.deliver("\x13");
  };
  double start = clock.ticks();
  keys.extended(scan::kAltT).type("f.txt\r").at_tick(start + 40).extended(scan::kAltO);
  settle(go(Step::LoopTop));
  ASSERT_EQ(sends.size(), 3u);
  EXPECT_NEAR(sends[1].tick - start, 40, 0.01);
  EXPECT_EQ(com1.sent(), file);
  // The transmit command ends a held transmission, by either of its keys.
  for (int key : {scan::kAltT, scan::kPgUp}) {
    SCOPED_TRACE(key);
    sends.clear();
    com1.clear_sent();
    start = clock.ticks();
    keys.extended(scan::kAltT).type("f.txt\r").at_tick(start + 40).extended(key);
    settle(go(Step::LoopTop));
    EXPECT_FALSE(s.transmit.active);
    EXPECT_EQ(com1.sent(), file.substr(0, 128));
    EXPECT_NE(screen().find("===TRANSMISSION OF FILE B:F.TXT TERMINATED==="), std::string::npos);
  }
}

// Alt-H during a hold asks first; answered no, the hold goes on, and not
// one more block goes out before the XON.
TEST_F(Transmit, AltHDuringAnXoffHoldAsksAndTheHoldGoesOn) {
  std::string file = text_of(300);
  on_line = [&](std::string_view sent) {
    if (sent.size() != 128 || sends.size() != 1) return;
    com1.deliver("\x13");
    com1.deliver_at_ticks(300, "\x11");
  };
  disk.put("F.TXT", file);
  keys.extended(scan::kAltT).type("f.txt\r");
  keys.at_tick(100).extended(scan::kAltH).at_tick(150).type("n");
  std::string asked;  // the screen as the question waited for its answer
  clock.on_wait = [&] {
    if (asked.empty() && screen().find("(y/n)?") != std::string::npos) asked = screen();
  };
  settle(go(Step::LoopTop));
  clock.on_wait = nullptr;
  ASSERT_EQ(sends.size(), 3u);
  EXPECT_NEAR(sends[1].tick, 300, 0.01);
  EXPECT_EQ(com1.sent(), file);
  EXPECT_NE(asked.find("<<XOFF>>\nHang up (y/n)?"), std::string::npos) << asked;
  EXPECT_NE(screen().find("===END OF FILE  B:F.TXT==="), std::string::npos);
}

TEST_F(Transmit, AnXoffAndAnXonInOneReadDoNotStopIt) {
  on_line = [&](std::string_view) {
    if (sends.size() == 1) com1.deliver(std::string_view("\x13\x11", 2));
  };
  transmit("F.BIN", text_of(300), "f.bin=b\r");
  ASSERT_EQ(sends.size(), 3u);
  EXPECT_NEAR(sends[2].tick, sends[0].tick, 0.01);
  EXPECT_NE(screen().find("\n<<XOFF>>\n"), std::string::npos);
}

TEST_F(Transmit, CommandsBetweenBlocks) {
  std::string file = text_of(300);
  disk.put("F.TXT", file);
  keys.extended(scan::kAltT).type("f.txt\r").extended(scan::kAltE);
  settle(go(Step::LoopTop));
  EXPECT_TRUE(s.line.echo);
  EXPECT_EQ(com1.sent(), file);
  EXPECT_NE(screen().find("===ECHO ON==="), std::string::npos);
  // The transmit command ends it after the block in progress.
  s.line.messages = true;
  com1.clear_sent();
  keys.extended(scan::kAltT).type("f.txt\r").extended(scan::kAltT);
  settle(go(Step::LoopTop));
  EXPECT_FALSE(s.transmit.active);
  EXPECT_EQ(com1.sent(), std::string(kStart) + file.substr(0, 128) + std::string(kTerminated));
  EXPECT_NE(screen().find("===TRANSMISSION OF FILE B:F.TXT TERMINATED==="), std::string::npos);
}

// Printout waits for the transmission's channel; a printer that then does
// not open goes off with its alerts, and the end is still told to the
// remote and row 25 given back.
TEST_F(Transmit, APrinterThatDoesNotOpenAtTheEndLeavesTheEndAsUsual) {
  s.line.messages = true;
  std::string file = text_of(300);
  press(scan::kCtrlPgUp);
  printer.fail_next_open(24);
  transmit("F.TXT", file, "f.txt\r");
  EXPECT_FALSE(s.printout.on);
  EXPECT_EQ(com1.sent(), std::string(kStart) + file + std::string(kEnd));
  EXPECT_NE(screen().find("===END OF FILE  B:F.TXT===\n<<TIMEOUT>><<PRINTOUT OFF>>"),
            std::string::npos);
  EXPECT_EQ(row(25), " " + std::string(kHelpLine));
}

// Printout switched on while the file goes out starts when the channel is
// free again, with the "Print init." text first, once.
TEST_F(Transmit, PrintoutSwitchedOnDuringItGetsItsInitTextAtTheEnd) {
  s.work.print_init =
      "\x1b"
      "E";
  std::string file = text_of(300);
  disk.put("F.TXT", file);
  keys.extended(scan::kAltT).type("f.txt\r").extended(scan::kCtrlPgUp);
  settle(go(Step::LoopTop));
  ASSERT_FALSE(s.transmit.active);
  EXPECT_EQ(com1.sent(), file);
  com1.deliver("printed\r\n");
  settle(go(Step::LoopTop));
  disk.put("V.TXT", "viewed\r\n");
  press(scan::kAltV, "v.txt\r ");  // the printer is opened again after the view
  com1.deliver("again\r\n");
  settle(go(Step::LoopTop));
  EXPECT_EQ(printer.opens(1), 2);
  EXPECT_EQ(printer.output(1),
            "\x1b"
            "Eprinted\r\nagain\r\n");
}

TEST_F(Transmit, ACommandDuringAPacedBlockLosesNoneOfTheBlock) {
  std::string file;
  for (int i = 0; i < 30; ++i) file += "line\r\n";  // 180 bytes: block 1 ends in "li"
  on_line = [&](std::string_view sent) {
    if (sent.back() == '\r') com1.deliver_at_ticks(clock.ticks() + 5, ">");
  };
  disk.put("P.TXT", file);
  keys.extended(scan::kAltT).type("p.txt=p>\r").at_tick(clock.ticks() + 12).extended(scan::kAltE);
  settle(go(Step::LoopTop));
  EXPECT_TRUE(s.line.echo);
  EXPECT_FALSE(s.transmit.active);
  std::string paced;
  for (int i = 0; i < 21; ++i) paced += "line \r";
  paced += "li";
  paced += "ne\r";
  for (int i = 0; i < 8; ++i) paced += "line\r";
  EXPECT_EQ(com1.sent(), paced);
}

TEST_F(Transmit, ASlowLineTakesABlockOnlyWhenTheLastHasGone) {
  com1.set_send_time_us(1000);  // 128 ms a block
  std::string file = text_of(300);
  transmit("F.TXT", file, "f.txt\r");
  ASSERT_EQ(sends.size(), 3u);
  double block_ticks = 128 * 1000 * 18.2 / 1e6;
  EXPECT_GE(sends[1].tick - sends[0].tick, block_ticks);
  EXPECT_LT(sends[1].tick - sends[0].tick, block_ticks + 0.1);
  EXPECT_GE(sends[2].tick - sends[1].tick, block_ticks);
  EXPECT_EQ(com1.sent(), file);
}

// A remote that has stopped reading: the line never drains, and the
// transmit command ends the transmission there, in plain and in paced mode
// and in the last block, and a key typed before it does not hide it.
TEST_F(Transmit, TheTransmitCommandEndsItWhileTheLineDoesNotDrain) {
  struct Case {
    std::string reply;
    size_t size;
    std::string sent;  // before the terminated message
    int key = scan::kAltT;
  };
  std::string file = text_of(300);
  const Case cases[] = {
      {"f.txt\r", 300, ""},  // the start message has not gone yet
      {"f.txt=p\r", 300, "abcdefghij \r"},
      {"f.txt=p\r", 100, "abcdefghij\r"},
      {"f.txt\r", 300, "", scan::kPgUp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply + std::to_string(c.size));
    s.line.messages = true;
    com1.set_send_time_us(10'000'000);  // 10 s a byte
    disk.put("F.TXT", file.substr(0, c.size));
    com1.clear_sent();
    double start = clock.ticks();
    keys.extended(scan::kAltT).type(c.reply).at_tick(start + 5).type("x").at_tick(start + 10);
    keys.extended(c.key);
    settle(go(Step::LoopTop));
    EXPECT_FALSE(s.transmit.active);
    EXPECT_LT(clock.ticks() - start, 20);
    EXPECT_EQ(com1.sent(), std::string(kStart) + c.sent + std::string(kTerminated));
    EXPECT_NE(screen().find("===TRANSMISSION OF FILE B:F.TXT TERMINATED==="), std::string::npos);
    com1.set_send_time_us(0);
    clock.advance_us(100'000'000'000);
    fresh_screen();
  }
}

// A command key pressed while the line does not drain waits for the
// transmission; the name typed after it is its prompt's, not the
// transmission's.
TEST_F(Transmit, KeysTypedAfterACommandKeyInADrainGoToThatCommand) {
  com1.set_send_time_us(1'000'000);  // a second a byte
  disk.put("F.TXT", text_of(300));
  disk.put("V.TXT", "seen\r\n");
  double start = clock.ticks();
  keys.extended(scan::kAltT).type("f.txt\r").at_tick(start + 5).extended(scan::kAltV);
  keys.at_tick(start + 6).type("v.txt\r ");
  settle(go(Step::LoopTop));
  EXPECT_NE(screen().find("===VIEW A FILE==="), std::string::npos) << screen();
  EXPECT_NE(screen().find("\nseen\n"), std::string::npos) << screen();
}

TEST_F(Transmit, ALineThatIsNotOpenTakesNothingAndTheFileRunsToItsEnd) {
  s.line.messages = true;
  line_close(dev);
  transmit("F.TXT", text_of(300), "f.txt\r");
  EXPECT_FALSE(s.transmit.active);
  EXPECT_EQ(com1.sent(), "");
  EXPECT_NE(screen().find("===END OF FILE  B:F.TXT==="), std::string::npos);
}

// The port goes away after the first block: its report stays on the screen
// beside the text, instead of under the next block's.
TEST_F(Transmit, ALineThatGoesAwayIsReportedWhereTheUserSeesIt) {
  on_line = [&](std::string_view) { com1.fail_next_read(57, true); };
  transmit("F.TXT", text_of(300), "f.txt\r");
  on_line = nullptr;
  EXPECT_FALSE(s.transmit.active);
  std::string shown = screen();
  size_t alert = shown.find("<<>>");
  ASSERT_NE(alert, std::string::npos) << shown;
  EXPECT_LT(alert, shown.find("===END OF FILE  B:F.TXT==="));
}

TEST_F(Transmit, AFileOfMoreThan32767BlocksIsSentWhole) {
  std::string file(32768 * 128 + 5, 'x');
  file[0] = 'A';
  file[file.size() - 1] = 'Z';
  transmit("BIG.BIN", file, "big.bin=b\r");
  EXPECT_EQ(com1.sent().size(), file.size());
  EXPECT_TRUE(com1.sent() == file);
}

// XMODEM shows the number of blocks from column 74; one of six digits starts
// a column earlier and, like the shorter ones, leaves column 80 alone, which
// nothing draws again after the transmission.
// A part of a block is a block: 200 bytes go as 2.
TEST_F(Transmit, TheNumberOfBlocksEndsByColumn79) {
  struct Case {
    int64_t bytes;
    const char* columns_73_to_80;
  };
  for (Case c : {Case{3 * 128, "  3     "}, Case{200, "  2     "}, Case{32767 * 128, "  32767 "},
                 Case{100000 * 128, " 100000 "}}) {
    SCOPED_TRACE(c.bytes);
    std::string shown;
    on_line = [&](std::string_view) {
      if (!shown.empty()) return;
      for (int col = 73; col <= 80; ++col) shown += static_cast<char>(screen_char_at(dev, 25, col));
    };
    // No receiver: the transmission cancels, sending CAN, with the count still shown.
    transmit("X.BIN", std::string(static_cast<size_t>(c.bytes), 'x'), "x.bin=x\r");
    EXPECT_EQ(shown, c.columns_73_to_80);
    EXPECT_EQ(screen_char_at(dev, 25, 80), ' ');
  }
}

struct FigureCase {
  TransmitMode mode;
  int64_t size;
  int64_t block;
  const char* baud;
  const char* figure;
};

TEST_F(Transmit, TheProgressFigure) {
  const FigureCase cases[] = {
      {TransmitMode::Plain, 300, 1, "300", "  0.1"},
      {TransmitMode::Plain, 300, 2, "300", "  0.0"},
      {TransmitMode::Binary, 100000, 1, "300", " 55.5"},
      {TransmitMode::Plain, 100000, 1, "1200", " 13.9"},
      {TransmitMode::Plain, 1799948, 1, "300", "999.9"},
      {TransmitMode::Plain, 1800128, 1, "300", "%1000"},
      {TransmitMode::Plain, 4000000, 1, "300", "%2222"},
      {TransmitMode::Plain, int64_t{1} << 40, 1, "300", "%99999"},
      {TransmitMode::Paced, 300, 1, "300", ".57"},
      {TransmitMode::Paced, 1000, 1, "1200", ".87"},
      {TransmitMode::Paced, 51200, 1, "300", "%1.00"},
  };
  for (const FigureCase& c : cases) {
    SCOPED_TRACE(c.figure);
    s.transmit.mode = c.mode;
    s.transmit.file_size = c.size;
    s.transmit.block_number = c.block;
    s.transmit.bytes_per_minute = std::stod(c.baud) * 6;
    EXPECT_EQ(progress_figure(s), c.figure);
  }
}

}  // namespace
}  // namespace qv
