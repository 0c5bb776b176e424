/*
 * Checks which file holds a shared channel after resume_printout and resume_capture. Both act on
 * the active flags in the session, so each test sets the flags first and then reads the disk or
 * the printer.
 */
#include "session/channels.h"

#include <gtest/gtest.h>

#include <string>

#include "devices/devices.h"
#include "support/program_rig.h"

namespace qv {
namespace {

class ChannelsTest : public ::testing::Test, public test::ProgramRig {
 protected:
  ChannelsTest() {
    start_terminal();
    screen_locate(dev, 20, 5);
  }
};

TEST_F(ChannelsTest, ChannelThreeGoesToTheTransmissionAndPrintoutWaits) {
  disk.put("SEND.TXT", std::string(300, 's'));
  s.printout.on = true;
  s.transmit.active = true;
  s.transmit.file_name = "SEND.TXT";
  resume_printout(s);
  EXPECT_EQ(record_get(dev, 3, 1), std::string(128, 's'));
  // Channel 3 is still the file being sent, so the flush must drop this text; written out, it
  // would land in SEND.TXT.
  s.printout.buffer = "never printed\r";
  flush_printout(s);
  EXPECT_EQ(printer.output(1), "");
  EXPECT_EQ(s.printout.buffer, "");
  EXPECT_EQ(disk.get("SEND.TXT"), std::string(300, 's'));

  s.transmit.active = false;
  resume_printout(s);
  s.printout.buffer = "printed\r";
  flush_printout(s);
  EXPECT_EQ(printer.output(1), "printed\r\n");
}

TEST_F(ChannelsTest, ResumeCaptureReopensTheCaptureForAppending) {
  disk.put("CAP.TXT", "old\x1a");
  s.capture.active = true;
  s.capture.file_name = "CAP.TXT";
  resume_capture(s);
  file_write(dev, 2, "new");
  // With the flag off the same call closes the file and puts the end mark back.
  s.capture.active = false;
  resume_capture(s);
  EXPECT_FALSE(file_is_open(dev, 2));
  EXPECT_EQ(disk.get("CAP.TXT"), "oldnew\x1a");
}

}  // namespace
}  // namespace qv
