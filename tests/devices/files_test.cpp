/*
 * Drives the numbered file channels from end to end: a channel is opened in a mode, used through
 * the calls that suit the mode, and closed, and the outcome is then read straight from the test
 * disk or printer. Text files on disk end with a mark that the close writes and readers stop at,
 * while random files are plain records of fixed length. Failures are compared by number, and disk
 * faults are armed before the call that is to meet them. The fixture gives each test its own disk,
 * printer and channels.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "devices/devices.h"
#include "support/device_failure.h"
#include "support/fake_printer.h"
#include "support/faulty_file_system.h"

namespace qv {
namespace {

using test::failure_of;

class FilesTest : public ::testing::Test {
 protected:
  FilesTest() {
    dev.files = &disk;
    dev.printer = &printer;
  }

  // The file is fetched only after the close, because the close is what writes the mark.
  std::string append_and_close(std::string_view name, std::string_view text) {
    file_open(dev, 2, name, FileMode::Append);
    file_write(dev, 2, text);
    file_close(dev, 2);
    return disk.get(name);
  }

  test::FaultyFileSystem disk;
  test::FakePrinter printer;
  Devices dev;
};

// Byte 26 (Ctrl-Z) ends a DOS text file. As a string of its own it also stays clear of the text
// after it: written inside one literal, a following B would be read as part of the hex escape.
const std::string kMark(1, '\x1a');

TEST_F(FilesTest, OutputReplacesTheFileAndCloseAddsTheMark) {
  disk.put("OUT.TXT", "an older and longer content");
  file_open(dev, 2, "OUT.TXT", FileMode::Output);
  file_write(dev, 2, "AB");
  file_write_line(dev, 2, "CD");
  // AB gives 2 bytes and CD with its CR and LF gives 4. The mark is not counted, since it is not
  // written before the close.
  EXPECT_EQ(file_length(dev, 2), 6);
  file_close(dev, 2);
  EXPECT_EQ(disk.get("OUT.TXT"), "ABCD\r\n" + kMark);
  EXPECT_FALSE(file_is_open(dev, 2));
}

TEST_F(FilesTest, AppendWritesOverTheMarksThatEndTheLastBlock) {
  struct Case {
    const char* what;
    std::string before;
    std::string after;
  };
  const std::string a127(127, 'A');
  // Blocks are 128 bytes counted from the start of the file, and only marks that end the last one
  // are dropped. The earlier-block case has 10 + 1 + 119 = 130 bytes, so its mark lies in the
  // first block and stays. The all-marks case has 100 + 156 = 256 bytes: the second block is
  // emptied, and the 28 marks in the first remain as data.
  const Case cases[] = {
      {"no mark", "ABC", "ABCxy" + kMark},
      {"one mark", "ABC" + kMark, "ABCxy" + kMark},
      {"padded with marks", "ABC" + std::string(5, '\x1a'), "ABCxy" + kMark},
      {"mark at the end of a whole block", a127 + kMark, a127 + "xy" + kMark},
      {"mark only in an earlier block", std::string(10, 'A') + kMark + std::string(119, 'B'),
       std::string(10, 'A') + kMark + std::string(119, 'B') + "xy" + kMark},
      // A received 26 inside captured text is data; the bytes after it stay.
      {"mark followed by data", "AB" + kMark + "CD", "AB" + kMark + "CDxy" + kMark},
      {"last block all marks", std::string(100, 'A') + std::string(156, '\x1a'),
       std::string(100, 'A') + std::string(28, '\x1a') + "xy" + kMark},
  };
  for (const Case& c : cases) {
    disk.put("CAP.TXT", c.before);
    EXPECT_EQ(append_and_close("CAP.TXT", "xy"), c.after) << c.what;
  }
}

TEST_F(FilesTest, AppendCreatesAMissingFileAndAFileAppendedTwiceEndsWithOneMark) {
  EXPECT_EQ(append_and_close("LOG.TXT", "one\r\n"), "one\r\n" + kMark);
  // This append has to write over the mark left by the first close; otherwise a reader would stop
  // after the first line and never see the second.
  EXPECT_EQ(append_and_close("LOG.TXT", "two\r\n"), "one\r\ntwo\r\n" + kMark);
  // An append that writes nothing (a capture that received nothing) leaves it as it is.
  EXPECT_EQ(append_and_close("LOG.TXT", ""), "one\r\ntwo\r\n" + kMark);
  disk.put("BARE.TXT", "text");
  // Even with nothing written, the close supplies the mark that BARE.TXT lacked.
  EXPECT_EQ(append_and_close("BARE.TXT", ""), "text" + kMark);
  std::string log = disk.get("LOG.TXT");
  EXPECT_EQ(std::count(log.begin(), log.end(), '\x1a'), 1);
}

TEST_F(FilesTest, ReadLineEndsAtCrLfCrOrLfAndTheMarkEndsTheData) {
  disk.put("IN.TXT", "one\r\ntwo\rthree\nfour\n\rfive" + kMark + "hidden\r\n");
  file_open(dev, 3, "IN.TXT", FileMode::Input);
  // After four come an LF and then a CR. In that order they are two line ends and not a pair,
  // which gives the empty line before five.
  for (const char* expected : {"one", "two", "three", "four", "", "five"}) {
    ASSERT_FALSE(file_at_end(dev, 3));
    EXPECT_EQ(file_read_line(dev, 3), expected);
  }
  EXPECT_TRUE(file_at_end(dev, 3));
  // Once the data is over, both kinds of read fail with 62 instead of handing back what lies
  // behind the mark.
  EXPECT_EQ(failure_of([&] { file_read_line(dev, 3); }), 62);
  EXPECT_EQ(failure_of([&] { file_read_char(dev, 3); }), 62);
  // The length is that of the whole file, with the mark and the hidden text: 5 + 4 + 6 + 5 + 1 + 4
  // + 1 + 8 = 34.
  EXPECT_EQ(file_length(dev, 3), 34);
}

TEST_F(FilesTest, ReadCharGivesEveryByteUpToTheMark) {
  disk.put("ITEMS.DEF", "\"A\",\r\n\xb3" + kMark + "B");
  file_open(dev, 3, "ITEMS.DEF", FileMode::Input);
  std::string got;
  while (!file_at_end(dev, 3)) got.push_back(static_cast<char>(file_read_char(dev, 3)));
  // Unlike a line read, a character read hands back quotes, CR and LF as data, and a byte above
  // 127 survives the trip through int and back to char.
  EXPECT_EQ(got, "\"A\",\r\n\xb3");
}

TEST_F(FilesTest, LinesSplitAcrossTheReadAheadComeBackWhole) {
  // The CR of the first line is the last byte of one read-ahead block, its LF
  // the first of the next.
  std::string first(4095, 'x');
  std::string text = first + "\r\nsecond\r\nlast without end";
  disk.put("BIG.TXT", text);
  file_open(dev, 3, "BIG.TXT", FileMode::Input);
  EXPECT_EQ(file_read_line(dev, 3), first);
  // If the LF at the start of the new block were taken for a line end of its own, an empty line
  // would come back here instead.
  EXPECT_EQ(file_read_line(dev, 3), "second");
  EXPECT_EQ(file_read_line(dev, 3), "last without end");
  EXPECT_TRUE(file_at_end(dev, 3));
}

TEST_F(FilesTest, RandomRecordsPadPastTheEndAndExtendTheFile) {
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes.push_back(static_cast<char>('a' + i % 26));
  disk.put("DATA.BIN", bytes);
  file_open(dev, 3, "DATA.BIN", FileMode::Random, 128);
  // Records count from 1, so record n starts at byte (n - 1) * 128, and record 2 covers bytes 128
  // to 255.
  EXPECT_EQ(record_get(dev, 3, 2), bytes.substr(128, 128));
  EXPECT_FALSE(file_at_end(dev, 3));
  // Record 3 starts at byte 256, where 44 of the 300 bytes are left, so 128 - 44 = 84 NULs fill it
  // up. After this short read the channel reports its end.
  EXPECT_EQ(record_get(dev, 3, 3), bytes.substr(256) + std::string(84, '\0'));
  EXPECT_TRUE(file_at_end(dev, 3));
  EXPECT_EQ(record_get(dev, 3, 9), std::string(128, '\0'));

  record_put(dev, 3, 5, "short");  // beyond the end, with a gap of one record
  // The short record is padded to its full length, so the file ends at 5 * 128 = 640.
  EXPECT_EQ(file_length(dev, 3), 640);
  EXPECT_EQ(record_get(dev, 3, 4), std::string(128, '\0'));
  EXPECT_EQ(record_get(dev, 3, 5), "short" + std::string(123, '\0'));
  record_put(dev, 3, 1, std::string(128, 'Z'));  // inside: the rest stays
  file_close(dev, 3);

  std::string after = disk.get("DATA.BIN");
  ASSERT_EQ(after.size(), 640u);
  EXPECT_EQ(after.substr(0, 128), std::string(128, 'Z'));
  EXPECT_EQ(after.substr(128, 172), bytes.substr(128));
  // The old data stopped at byte 300 and record 5 starts at 512, so the 212 bytes between them
  // must read as NULs.
  EXPECT_EQ(after.substr(300, 212), std::string(212, '\0'));  // no end mark on random files
}

TEST_F(FilesTest, RandomFilesHaveTheirRecordLengthAndRefuseBadRecords) {
  file_open(dev, 2, "KEYS.KEY", FileMode::Random, 32);
  EXPECT_EQ(file_length(dev, 2), 0);  // created empty
  // Writing record 2 into an empty file brings record 1 into being as 32 NULs, which the final
  // comparison checks.
  record_put(dev, 2, 2, std::string(32, 'k'));
  EXPECT_EQ(file_length(dev, 2), 64);
  // A record that is too long is refused, not cut short. Record numbers below 1 and a record
  // length of 0 get the same number, 5.
  EXPECT_EQ(failure_of([&] { record_put(dev, 2, 1, std::string(33, 'k')); }), 5);
  EXPECT_EQ(failure_of([&] { record_get(dev, 2, 0); }), 5);
  EXPECT_EQ(failure_of([&] { record_put(dev, 2, -1, "x"); }), 5);
  EXPECT_EQ(failure_of([&] { file_open(dev, 1, "R.DAT", FileMode::Random, 0); }), 5);
  file_close(dev, 2);
  EXPECT_EQ(disk.get("KEYS.KEY"), std::string(32, '\0') + std::string(32, 'k'));
}

TEST_F(FilesTest, ChannelsRefuseWhatTheyDoNotHold) {
  disk.put("IN.TXT", "x");
  file_open(dev, 1, "IN.TXT", FileMode::Input);
  file_open(dev, 2, "OUT.TXT", FileMode::Output);
  file_open(dev, 3, "RND.DAT", FileMode::Random);
  struct Case {
    const char* what;
    std::function<void()> call;
    int number;
  };
  // 54 means that the call does not suit the mode the channel was opened in. 52 means a channel
  // number outside 1 to 3 or, as the loop further down shows, a channel that is not open.
  const Case cases[] = {
      {"write to input", [&] { file_write(dev, 1, "x"); }, 54},
      {"record of input", [&] { record_get(dev, 1, 1); }, 54},
      {"read from output", [&] { file_read_line(dev, 2); }, 54},
      {"end of output", [&] { file_at_end(dev, 2); }, 54},
      {"line from random", [&] { file_read_char(dev, 3); }, 54},
      {"write to random", [&] { file_write_line(dev, 3, "x"); }, 54},
      {"channel 0", [&] { file_open(dev, 0, "A.TXT", FileMode::Output); }, 52},
      {"channel 4", [&] { file_read_line(dev, 4); }, 52},
  };
  for (const Case& c : cases) EXPECT_EQ(failure_of(c.call), c.number) << c.what;
  file_close_all(dev);
  for (int channel = 1; channel <= 3; ++channel) {
    EXPECT_FALSE(file_is_open(dev, channel));
    EXPECT_EQ(failure_of([&] { file_length(dev, channel); }), 52);
  }
  file_close(dev, 2);  // closing a closed channel does nothing
}

TEST_F(FilesTest, OpeningAChannelClosesWhatItHeldEvenWhenTheOpenFails) {
  file_open(dev, 2, "FIRST.TXT", FileMode::Output);
  file_write(dev, 2, "kept");
  // The channel lets go of its old file before the new name is found to be missing. FIRST.TXT is
  // therefore closed in the normal way, with its mark, and the channel ends up empty.
  EXPECT_EQ(failure_of([&] { file_open(dev, 2, "MISSING.TXT", FileMode::Input); }), 53);
  EXPECT_FALSE(file_is_open(dev, 2));
  EXPECT_EQ(disk.get("FIRST.TXT"), "kept" + kMark);
  EXPECT_FALSE(disk.exists("MISSING.TXT"));
}

TEST_F(FilesTest, ASecondWriterOfAnOpenFileIsRefusedButAReaderIsNot) {
  file_open(dev, 2, "CAP.TXT", FileMode::Append);
  file_write(dev, 2, "so far");
  // The other spelling must be recognised as the same file, and the refusal must come before
  // Output empties it.
  EXPECT_EQ(failure_of([&] { file_open(dev, 3, "cap.txt", FileMode::Output); }), 55);
  EXPECT_EQ(failure_of([&] { file_open(dev, 3, "CAP.TXT", FileMode::Append); }), 55);
  EXPECT_EQ(disk.get("CAP.TXT"), "so far");  // not emptied by the refused open
  // Viewing the capture while it runs shows what has been written.
  file_open(dev, 3, "CAP.TXT", FileMode::Input);
  // Writes reach the disk without waiting for the close. There is no line end or mark yet, so the
  // end of the file ends the line.
  EXPECT_EQ(file_read_line(dev, 3), "so far");
  // Replacing a file that another channel reads is refused too.
  EXPECT_EQ(failure_of([&] { file_open(dev, 1, "CAP.TXT", FileMode::Output); }), 55);
  file_close(dev, 2);
  // Channel 3 is still reading the file; a reader blocks an open for Output, as above, but not one
  // for Append.
  file_open(dev, 2, "CAP.TXT", FileMode::Append);  // the same channel may reopen it
  file_close_all(dev);
  EXPECT_EQ(disk.get("CAP.TXT"), "so far" + kMark);
}

TEST_F(FilesTest, AFullDiskKeepsWhatWasWrittenAndCloseStillSucceeds) {
  file_open(dev, 2, "CAP.TXT", FileMode::Append);
  std::string block(255, 'r');
  // Room for 300 bytes in all: the first block takes 255, so the second gets 45 in before error
  // 61.
  disk.fail_after_bytes(300, 61);
  file_write(dev, 2, block);
  EXPECT_EQ(disk.write_calls(), 1);  // a block is one write
  {
    // An error raised while the scope is alive carries its place, 42, along with the number.
    PlaceScope place(dev, 42);
    try {
      file_write(dev, 2, block);
      FAIL() << "the full disk was not reported";
    } catch (const DeviceError& e) {
      EXPECT_EQ(e.number, 61);
      EXPECT_EQ(e.place, 42);
    }
  }
  file_close(dev, 2);  // the mark no longer fits; the data is all there
  EXPECT_EQ(disk.get("CAP.TXT"), std::string(300, 'r'));
  disk.clear_faults();
  // The file has no mark to write over, so the new text starts right after byte 300.
  EXPECT_EQ(append_and_close("CAP.TXT", "more"), std::string(300, 'r') + "more" + kMark);
}

TEST_F(FilesTest, HostFailuresArriveAsTheirNumbers) {
  disk.add_missing_drive('C');
  disk.put("IN.TXT", "x");
  // Each row arms its fault in arrange, which the loop runs just before call. Arming it while the
  // table is built would let the faults of different rows meet the wrong calls.
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::function<void()> call;
    int number;
  };
  const Case cases[] = {
      {"write-protected open", [&] { disk.fail_next_open(70); },
       [&] { file_open(dev, 2, "A.TXT", FileMode::Output); }, 70},
      {"drive not ready on open", [&] { disk.fail_next_open(71); },
       [&] { file_open(dev, 2, "A.TXT", FileMode::Append); }, 71},
      {"write-protected write",
       [&] {
         file_open(dev, 2, "B.TXT", FileMode::Output);
         disk.fail_next_write(70);
       },
       [&] { file_write(dev, 2, "x"); }, 70},
      {"not ready on write",
       [&] {
         file_open(dev, 3, "R.DAT", FileMode::Random);
         disk.fail_next_write(71);
       },
       [&] { record_put(dev, 3, 1, "x"); }, 71},
      {"missing drive directory", [] {}, [&] { file_open(dev, 1, "C:IN.TXT", FileMode::Input); },
       71},
      {"missing file", [] {}, [&] { file_open(dev, 1, "NONE.TXT", FileMode::Input); }, 53},
      {"bad name", [] {}, [&] { file_open(dev, 1, "NOT/THERE", FileMode::Output); }, 64},
  };
  for (const Case& c : cases) {
    c.arrange();
    EXPECT_EQ(failure_of(c.call), c.number) << c.what;
    // Drops a fault that the row did not use up, so the next row starts without it.
    disk.clear_faults();
  }
}

TEST_F(FilesTest, PrinterDevicesOpenOnAChannel) {
  file_open(dev, 3, "LPT1:", FileMode::Output);
  file_write(dev, 3, "abc");
  file_write_line(dev, 3, "def");
  // A printer channel has no size to report, so its length stays 0 however much was written.
  EXPECT_EQ(file_length(dev, 3), 0);
  file_open(dev, 2, "lpt2:", FileMode::Append);
  file_write(dev, 2, "two");
  file_close_all(dev);
  // Closing a printer channel adds no mark, unlike closing a text file on disk.
  EXPECT_EQ(printer.output(1), "abcdef\r\n");
  EXPECT_EQ(printer.output(2), "two");
  EXPECT_FALSE(printer.is_open(1));
  EXPECT_FALSE(disk.exists("LPT1:"));

  // Printers take output only, so the reading and record modes give 54. A serial port is refused
  // with 24, and KYBD: and LPT4: count as bad names.
  EXPECT_EQ(failure_of([&] { file_open(dev, 3, "LPT1:", FileMode::Input); }), 54);
  EXPECT_EQ(failure_of([&] { file_open(dev, 3, "LPT1:", FileMode::Random); }), 54);
  EXPECT_EQ(failure_of([&] { file_open(dev, 3, "COM1:", FileMode::Output); }), 24);
  EXPECT_EQ(failure_of([&] { file_open(dev, 3, "KYBD:", FileMode::Input); }), 64);
  EXPECT_EQ(failure_of([&] { file_open(dev, 3, "LPT4:", FileMode::Output); }), 64);
}

}  // namespace
}  // namespace qv
