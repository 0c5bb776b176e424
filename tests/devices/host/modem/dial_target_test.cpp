/*
 * Checks how a dialled string becomes a host, a port and a raw flag. Three tests give literal text
 * to the parser, the telephone number check and the phone book search; the last takes
 * resolve_dial_number through a temporary book file. An empty optional means that the number leads
 * nowhere.
 */
#include "devices/host/modem/dial_target.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace qv::modem {
namespace {

TEST(DialTarget, HostNumbersParse) {
  // Port 23 stands in when none is written, and a leading = sets raw and is dropped from the host.
  // Unbracketed "::1" is all host, not port 1; 65536 is one above the largest port.
  const struct {
    const char* number;
    const char* host;  // nullptr: leads nowhere
    int port;
    bool raw;
  } cases[] = {
      {"bbs.example.org", "bbs.example.org", 23, false},
      {"  bbs.example.org:2323 ", "bbs.example.org", 2323, false},
      {"127.0.0.1:6400", "127.0.0.1", 6400, false},
      {"=127.0.0.1:6400", "127.0.0.1", 6400, true},
      {"= host", "host", 23, true},
      {"[::1]:2323", "::1", 2323, false},
      {"=[::1]", "::1", 23, true},
      {"::1", "::1", 23, false},
      {"my_host-2", "my_host-2", 23, false},
      {"host:0", nullptr, 0, false},
      {"host:65536", nullptr, 0, false},
      {"host:", nullptr, 0, false},
      {"host:23x", nullptr, 0, false},
      {"two words", nullptr, 0, false},
      {"", nullptr, 0, false},
      {"=", nullptr, 0, false},
      {"[::1", nullptr, 0, false},
      {"[::1]x", nullptr, 0, false},
      {"ho;st", nullptr, 0, false},
  };
  for (const auto& c : cases) {
    std::optional<DialTarget> t = parse_host_target(c.number);
    if (!c.host) {
      EXPECT_FALSE(t) << c.number;
      continue;
    }
    // ASSERT, because the lines below dereference t.
    ASSERT_TRUE(t) << c.number;
    EXPECT_EQ(t->host, c.host) << c.number;
    EXPECT_EQ(t->port, c.port) << c.number;
    EXPECT_EQ(t->raw, c.raw) << c.number;
  }
}

TEST(DialTarget, TelephoneNumbersAreRecognised) {
  for (const char* phone : {"555-1234", "9,555-1234", "(555) 123 4567", "1"})
    EXPECT_TRUE(is_phone_number(phone)) << phone;
  for (const char* other : {"", "- --- ---", "555.1234", "10.0.0.1", "555-1234;", "bbs"})
    EXPECT_FALSE(is_phone_number(other)) << other;
}

TEST(DialTarget, PhoneBookMatchesByDigits) {
  // The entry with two equals signs splits at the first; the second stays in the target as its raw
  // marker.
  const char* book =
      "# the boards we call\n"
      "555-1234 = bbs.example.org:2323\r\n"
      "\n"
      "(555) 999-0000 = =127.0.0.1:7000\n"
      "no equals sign here\n"
      "1-800 =   spaced.example.org   \n";
  EXPECT_EQ(phone_book_lookup(book, "5551234"), "bbs.example.org:2323");
  EXPECT_EQ(phone_book_lookup(book, "555 999 0000"), "=127.0.0.1:7000");
  EXPECT_EQ(phone_book_lookup(book, "1800"), "spaced.example.org");
  // One digit more than 555-1234: a matching prefix is not enough.
  EXPECT_FALSE(phone_book_lookup(book, "555-12345"));
  EXPECT_FALSE(phone_book_lookup(book, "---"));
}

TEST(DialTarget, TelephoneNumbersGoThroughTheBookFile) {
  std::string path = ::testing::TempDir() + "qv_phone_book_" + std::to_string(::getpid()) + ".txt";
  {
    // Leaving this block closes the stream, so the text is in the file before it is looked up.
    std::ofstream f(path);
    f << "555-1234 = =127.0.0.1:7000\n555-0000 = 555-1111\n";
  }
  std::optional<DialTarget> t = resolve_dial_number("555-1234", path);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->host, "127.0.0.1");
  EXPECT_EQ(t->port, 7000);
  EXPECT_TRUE(t->raw);
  EXPECT_FALSE(resolve_dial_number("555-0000", path));  // a number for a number leads nowhere
  EXPECT_FALSE(resolve_dial_number("555-9999", path));
  EXPECT_FALSE(resolve_dial_number("555-1234", ""));
  EXPECT_FALSE(resolve_dial_number("555-1234", path + ".missing"));
  EXPECT_TRUE(resolve_dial_number("bbs.example.org", ""));
  std::remove(path.c_str());
}

}  // namespace
}  // namespace qv::modem
