#include "devices/line_params.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qv {
namespace {

struct Good {
  std::string text;
  std::string port;
  long baud;
  char parity;
  int data_bits;
  int stop_bits;
  std::vector<std::string> options;
};

TEST(LineParams, AcceptsWellFormedStrings) {
  const std::vector<Good> cases = {
      {"COM1:300,E,7,1,CS,DS", "COM1", 300, 'E', 7, 1, {"CS", "DS"}},
      {"COM2:1200,N,8,1", "COM2", 1200, 'N', 8, 1, {}},
      {"com1:2400,o,7,2,cd500,rs", "COM1", 2400, 'O', 7, 2, {"CD500", "RS"}},
      {"COM1:9600,M,7,1", "COM1", 9600, 'M', 7, 1, {}},
      {"COM1:110,S,5,2", "COM1", 110, 'S', 5, 2, {}},
      {"COM1:115200,n,6,1,CS0,DS0,CD0,OP1000,LF,PE,ASC,BIN,RB4096,TB128",
       "COM1",
       115200,
       'N',
       6,
       1,
       {"CS0", "DS0", "CD0", "OP1000", "LF", "PE", "ASC", "BIN", "RB4096", "TB128"}},
      // Empty and missing fields keep the PC's defaults.
      {"COM1:", "COM1", 300, 'E', 7, 1, {}},
      {"COM1:1200", "COM1", 1200, 'E', 7, 1, {}},
      {"COM1:,N,,2", "COM1", 300, 'N', 7, 2, {}},
      {"COM1:300,E,7,1,", "COM1", 300, 'E', 7, 1, {}},
      {"COM1:300,E,7,1,,CS", "COM1", 300, 'E', 7, 1, {"CS"}},
      {"COM1: 300 , E ,7, 1 , CS", "COM1", 300, 'E', 7, 1, {"CS"}},
      {"/dev/ttyUSB0:9600,N,8,1", "/dev/ttyUSB0", 9600, 'N', 8, 1, {}},
      {"/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0:19200,E,8,1",
       "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0",
       19200,
       'E',
       8,
       1,
       {}},
  };
  for (const Good& c : cases) {
    SCOPED_TRACE(c.text);
    std::optional<LineParams> p = parse_line_params(c.text);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->port, c.port);
    EXPECT_EQ(p->baud, c.baud);
    EXPECT_EQ(p->parity, c.parity);
    EXPECT_EQ(p->data_bits, c.data_bits);
    EXPECT_EQ(p->stop_bits, c.stop_bits);
    EXPECT_EQ(p->options, c.options);
  }
}

TEST(LineParams, RefusesMalformedStrings) {
  const std::vector<std::string> cases = {
      "",
      "COM1",                    // no colon
      "300,E,7,1",               // no port at all
      ":300,E,7,1",              // empty port name
      "COM3:300,E,7,1",          // no such port
      "LPT1:300,E,7,1",          // not a serial port
      "dev/ttyUSB0:300",         // a path must be absolute
      "/:300",                   // a bare root is no device
      "COM1:301,E,7,1",          // not a line speed
      "COM1:0,E,7,1",            // no speed
      "COM1:-300,E,7,1",         // signed
      "COM1:300.0,E,7,1",        // not a whole number
      "COM1:3000000,E,7,1",      // far too fast
      "COM1:9999999999999,E,7",  // would overflow
      "COM1:300,X,7,1",          // no such parity
      "COM1:300,EV,7,1",         // one letter only
      "COM1:300,E,4,1",          // data bits 5 to 8
      "COM1:300,E,9,1",
      "COM1:300,E,77,1",
      "COM1:300,E,7,0",  // stop bits 1 or 2
      "COM1:300,E,7,3",
      "COM1:300,E,7,1.5",
      "COM1:300,E,7,CS",         // an option where stop bits belong
      "COM1:300,E,7,1,XX",       // no such option
      "COM1:300,E,7,1,CSDS",     // two options run together
      "COM1:300,E,7,1,RS5",      // RS takes no number
      "COM1:300,E,7,1,CD65536",  // one more millisecond than the PC counts
      "COM1:300,E,7,1,CD99999",
      "COM1:300,E,7,1,CD-5",
      "COM1:300,E,7,1,C",
  };
  for (const std::string& text : cases) {
    EXPECT_FALSE(parse_line_params(text).has_value()) << text;
  }
}

TEST(LineParams, OptionValues) {
  LineParams p = *parse_line_params("COM1:300,E,7,1,CS,CD250,PE");
  EXPECT_EQ(line_option(p, "CS"), 0);
  EXPECT_EQ(line_option(p, "CD"), 250);
  EXPECT_EQ(line_option(p, "PE"), 0);
  EXPECT_FALSE(line_option(p, "DS").has_value());
  EXPECT_FALSE(line_option(p, "C").has_value());  // a prefix of CS is not CS
  std::optional<LineParams> longest = parse_line_params("COM1:300,E,7,1,CD65535");
  ASSERT_TRUE(longest.has_value());
  EXPECT_EQ(line_option(*longest, "CD"), 65535);
}

// The value the UART gets at open, in the layout the program itself uses for
// its line format: 7E1 is 0x1A, 7O1 0x0A, 7M1 0x2A, 7N1 0x02, 8N1 0x03.
TEST(LineParams, LineControlValue) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"COM1:300,N,7,1", 0x02}, {"COM1:300,E,7,1", 0x1A}, {"COM1:300,O,7,1", 0x0A},
      {"COM1:300,M,7,1", 0x2A}, {"COM1:300,S,7,1", 0x3A}, {"COM1:300,N,8,1", 0x03},
      {"COM1:300,E,8,1", 0x1B}, {"COM1:300,N,5,1", 0x00}, {"COM1:300,N,6,2", 0x05},
      {"COM1:300,O,8,2", 0x0F},
  };
  for (const auto& [text, value] : cases) {
    EXPECT_EQ(line_control_for(*parse_line_params(text)), value) << text;
  }
}

}  // namespace
}  // namespace qv
