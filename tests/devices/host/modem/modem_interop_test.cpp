// The modem against programs of others on 127.0.0.1: socat as a plain TCP
// echo, and Debian's telnetd (run by socat, logging in to a script of ours).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "devices/host/modem/modem_peers.h"

namespace qv::modem {
namespace {

using test::ModemRig;

constexpr const char* kTelnetd = "/usr/sbin/telnetd";

bool have_socat() {
  for (const char* dir : {"/usr/bin/socat", "/usr/local/bin/socat", "/bin/socat"})
    if (test::program_exists(dir)) return true;
  return false;
}

// Dials 127.0.0.1:port and waits for CONNECT.
bool call(ModemRig& rig, int port, std::string_view marker) {
  rig.type("ATDT " + std::string(marker) + "127.0.0.1:" + std::to_string(port) + "\r");
  rig.settle();
  rig.pass_hold();
  return rig.run_until([&] { return rig.seen.find("CONNECT 9600\r\n") != std::string::npos; });
}

TEST(ModemInterop, SocatEchoesEveryByteOverRawTcp) {
  if (!have_socat()) GTEST_SKIP() << "socat is not installed";
  std::unique_ptr<test::Spawned> socat;
  int port = test::spawn_socat_listener(socat, "EXEC:cat");
  ASSERT_NE(port, 0) << socat->err_text;
  ModemRig rig({}, 9600);
  ASSERT_TRUE(call(rig, port, "=")) << rig.seen;
  rig.take();
  std::string payload;
  for (int i = 0; i < 4096; ++i)
    payload += static_cast<char>("\xff\r\0\x11\x13\x18"[i % 6] ^ (i / 6 % 2 ? i : 0));
  rig.type(payload);
  ASSERT_TRUE(rig.run_until([&] { return rig.seen.size() >= payload.size(); }));
  rig.settle();
  EXPECT_EQ(rig.take(), payload);
}

// telnetd asks for the terminal type before it starts the login program,
// which then shows what it got and echoes lines back.
TEST(ModemInterop, DebianTelnetdLogsInAndTalks) {
  if (!have_socat() || !test::program_exists(kTelnetd)) GTEST_SKIP() << "socat or telnetd missing";
  std::string script = ::testing::TempDir() + "qv_login_" + std::to_string(::getpid()) + ".sh";
  {
    std::ofstream f(script);
    f << "#!/bin/sh\n"
         "echo \"WELCOME term=$TERM\"\n"
         "while read line; do echo \"GOT:$line\"; done\n";
  }
  ::chmod(script.c_str(), 0755);
  std::unique_ptr<test::Spawned> socat;
  int port = test::spawn_socat_listener(
      socat, "EXEC:" + std::string(kTelnetd) + " -h -E " + script + ",nofork");
  ASSERT_NE(port, 0) << socat->err_text;

  ModemRig rig({}, 9600);
  ASSERT_TRUE(call(rig, port, "")) << rig.seen;
  ASSERT_TRUE(rig.run_until([&] {
    return rig.seen.find("WELCOME") != std::string::npos &&
           rig.seen.find('\n', rig.seen.find("WELCOME")) != std::string::npos;
  })) << rig.seen;
  std::string welcome = rig.take();
  EXPECT_NE(welcome.find("term=ansi"), std::string::npos) << welcome;  // our TERMINAL-TYPE
  EXPECT_EQ(welcome.find('\xff'), std::string::npos);  // no negotiation on the screen
  rig.type("ping\r");
  ASSERT_TRUE(rig.run_until([&] { return rig.seen.find("GOT:ping") != std::string::npos; }))
      << rig.seen;
  std::remove(script.c_str());
}

// In ANSI mode the window has 24 rows: telnetd sets the size of the login's
// terminal from what the modem tells it, before the call and during it.
TEST(ModemInterop, DebianTelnetdHearsTheWindowSize) {
  if (!have_socat() || !test::program_exists(kTelnetd)) GTEST_SKIP() << "socat or telnetd missing";
  std::string script = ::testing::TempDir() + "qv_size_" + std::to_string(::getpid()) + ".sh";
  {
    std::ofstream f(script);
    f << "#!/bin/sh\n"
         "echo \"SIZE $(stty size)\"\n"
         "while read line; do echo \"SIZE $(stty size)\"; done\n";
  }
  ::chmod(script.c_str(), 0755);
  std::unique_ptr<test::Spawned> socat;
  int port = test::spawn_socat_listener(
      socat, "EXEC:" + std::string(kTelnetd) + " -h -E " + script + ",nofork");
  ASSERT_NE(port, 0) << socat->err_text;

  ModemRig rig({}, 9600);
  rig.modem->set_window_rows(24);
  ASSERT_TRUE(call(rig, port, "")) << rig.seen;
  ASSERT_TRUE(rig.run_until([&] { return rig.seen.find("SIZE 24 80") != std::string::npos; }))
      << rig.seen;
  rig.take();
  rig.modem->set_window_rows(25);
  rig.type("again\r");
  ASSERT_TRUE(rig.run_until([&] { return rig.seen.find("SIZE 25 80") != std::string::npos; }))
      << rig.seen;
  std::remove(script.c_str());
}

}  // namespace
}  // namespace qv::modem
