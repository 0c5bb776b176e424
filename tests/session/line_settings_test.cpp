/*
 * Follows the communication parameters from the parsed defaults to the port. The defaults are
 * copied into s.line, build_param_string joins its fields into one string, and reopen_line opens
 * the port with that string as it stands. The frame format can also be written straight to the
 * UART while the line stays open.
 */
#include "session/line_settings.h"

#include <gtest/gtest.h>

#include "devices/devices.h"
#include "settings/settings.h"
#include "support/device_failure.h"
#include "support/program_rig.h"

namespace qv {
namespace {

class LineSettingsTest : public ::testing::Test, public test::ProgramRig {
 protected:
  LineSettingsTest() {
    // Entries are numbered from 1. They must be filled before parse_settings, which derives
    // s.work.line_default from them. The terminal is not started, so each test begins with the
    // line never opened.
    for (int n = 1; n <= kSettingCount; ++n) s.settings.entry[n] = builtin_setting(n);
    parse_settings(s);
  }
};

TEST_F(LineSettingsTest, ResetCopiesTheDefaultsWithoutTouchingTheLine) {
  s.line.baud = "2400";
  s.line.echo = true;
  s.line.strip_count = 2;
  s.line.param_string = "COM1:2400,N,8,1";
  reset_line_settings(s);
  EXPECT_EQ(s.line, s.work.line_default);
  EXPECT_EQ(s.line.param_string, "COM1:300,E,7,1,CS,DS");
  EXPECT_EQ(com1.opens(), 0);
  EXPECT_EQ(com1.closes(), 0);
}

TEST_F(LineSettingsTest, TheParameterStringJoinsPortParametersAndOptions) {
  s.line.baud = "1200";
  s.line.parity = "N";
  s.line.data_bits = "8";
  s.line.stop_bits = "2";
  // Only the fields of s.line were changed, so the defaults must keep their own string.
  build_param_string(s);
  EXPECT_EQ(s.line.param_string, "COM1:1200,N,8,2,CS,DS");
  EXPECT_EQ(s.work.line_default.param_string, "COM1:300,E,7,1,CS,DS");
}

TEST_F(LineSettingsTest, ReopenOpensWithTheCurrentStringOrRaisesAndStaysClosed) {
  s.line.baud = "2400";
  build_param_string(s);
  reopen_line(s);
  EXPECT_TRUE(line_is_open(dev));
  EXPECT_EQ(com1.open_params().baud, 2400);

  // The line is open from the step above; a refused string must not leave that earlier connection
  // in place.
  s.line.param_string = "COM1:fast,Q";
  EXPECT_EQ(test::failure_of([&] { reopen_line(s); }), fail::kBadFileName);
  EXPECT_FALSE(line_is_open(dev));
  s.line.param_string = "COM2:300,N,8,1";  // a port with nothing behind it
  EXPECT_EQ(test::failure_of([&] { reopen_line(s); }), fail::kDeviceUnavailable);
}

// A transfer's format for a while, then the line's own, which the settings
// keep throughout.
TEST_F(LineSettingsTest, TheLineFormatReachesTheUartWithoutReopening) {
  reopen_line(s);
  int opens = com1.opens();
  // The fields are set without rebuilding the string: restore_line_format reads them directly, and
  // E,7,1 gives the final 0x1A.
  s.line.parity = "E";
  s.line.data_bits = "7";
  s.line.stop_bits = "1";
  set_eight_bit_format(s);
  set_line_format(s, "M", "7", "1");
  restore_line_format(s);
  ASSERT_GE(com1.line_controls().size(), 3u);
  // Opening the line may write the register too, so only the last three writes are compared: eight
  // bits, then M,7,1, then the line's own format.
  auto tail = std::vector<uint8_t>(com1.line_controls().end() - 3, com1.line_controls().end());
  EXPECT_EQ(tail, (std::vector<uint8_t>{0x03, 0x2A, 0x1A}));
  EXPECT_EQ(uart_read(dev, 0x3FB), 0x1A);
  EXPECT_EQ(com1.opens(), opens);
  EXPECT_EQ(s.line.parity, "E");
  EXPECT_EQ(s.line.data_bits, "7");
}

}  // namespace
}  // namespace qv
