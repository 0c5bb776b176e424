/*
 * Feeds argument lists to parse_host_options and checks either the start of its one-line error or
 * the settings it returns. The parser looks at the real system, so the tests give it real targets:
 * pseudo-terminals as serial ports, and files, directories and a FIFO under the temporary
 * directory. Beyond accepting or refusing, they check that looking at a target does not disturb
 * it.
 */
#include "devices/host/host_options.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace qv {
namespace {

// Only the start of an error is compared, so a case need not spell out a reason that may follow
// it.
struct Case {
  std::vector<std::string> args;
  std::string error;  // the start of the expected error; empty: accepted
};

TEST(HostOptions, AcceptsUsableTargetsAndRefusesTheRest) {
  namespace fs = std::filesystem;
  // The process number keeps runs side by side out of each other's directory.
  fs::path dir = fs::temp_directory_path() / ("qv-options-" + std::to_string(getpid()));
  fs::create_directories(dir);
  int master = -1, slave = -1;
  char name[256];
  // The slave's name passes for a serial device. Both ends stay open until the cases are done, so
  // the name remains valid throughout.
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  const std::string d = dir.string();
  const std::string file = d + "/plain.txt";
  {
    // An empty regular file: it can be opened, yet must be refused as a port because it is not a
    // terminal.
    FILE* f = std::fopen(file.c_str(), "w");
    std::fclose(f);
  }

  // Values are accepted both as the next argument and after "=". A drive needs a letter and "=",
  // so "B:" and "1=" fail before the directory matters. An output file need not exist, but its
  // directory must. Emulation and charset names are matched without regard to case.
  const Case cases[] = {
      {{}, ""},
      {{"--com1", name}, ""},
      {{"--com1=" + std::string(name)}, ""},
      {{"--com2", "modem"}, ""},
      {{"--drive", "b=" + d}, ""},
      {{"--printer", d + "/out.prn"}, ""},
      {{"--printer", "|lpr -P office"}, ""},
      {{"--modem-pacing", "--help", "--version"}, ""},
      {{"--no-auto-download"}, ""},
      {{"--com1"}, "--com1: missing value"},
      {{"--com1", "/nonexistent/tty"}, "--com1: cannot open"},
      {{"--com1", file}, "--com1: " + file + " is not a serial device"},
      {{"--drive", "B:" + d}, "--drive: expected LETTER=DIR"},
      {{"--drive", "1=" + d}, "--drive: expected LETTER=DIR"},
      {{"--drive", "B=" + d + "/missing"}, "--drive: " + d + "/missing is not a directory"},
      {{"--printer", d}, "--printer: " + d + " is a directory"},
      {{"--printer", "/nonexistent/dir/out"}, "--printer: cannot write in"},
      {{"--printer", "|"}, "--printer: expected"},
      {{"--phone-book", d + "/none"}, "--phone-book: cannot read"},
      {{"--sound-file", d + "/music.wav"}, ""},
      {{"--sound-file", d}, "--sound-file: " + d + " is a directory"},
      {{"--sound-file", "/nonexistent/dir/a.wav"}, "--sound-file: cannot write in"},
      {{"--sound-file="}, "--sound-file: expected FILE"},
      {{"--emulation", "ansi"}, ""},
      {{"--emulation=PC", "--charset", "UTF-8"}, ""},
      {{"--charset=cp437"}, ""},
      {{"--emulation", "vt100"}, "--emulation: expected ansi or pc, got 'vt100'"},
      {{"--emulation"}, "--emulation: missing value"},
      {{"--charset", "latin1"}, "--charset: expected cp437 or utf-8, got 'latin1'"},
      {{"--frobnicate"}, "unknown option '--frobnicate'"},
      {{"extra"}, "unknown option 'extra'"},
  };
  for (const Case& c : cases) {
    OptionsResult r = parse_host_options(c.args);
    std::string where = c.args.empty() ? "(none)" : c.args[0];
    if (c.error.empty()) {
      EXPECT_EQ(r.error, "") << where;
    } else {
      // rfind with position 0 can match only at the very start, so a result of 0 means that the
      // error begins with the expected text.
      EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << where << ": " << r.error;
      EXPECT_EQ(r.error.find('\n'), std::string::npos) << "one line: " << r.error;
    }
  }
  // The letter was given as 'b' and is stored as 'B'. at() throws if the key is missing, which
  // fails the test.
  EXPECT_EQ(parse_host_options({"--drive", "b=" + d}).options.drives.at('B'), d);
  EXPECT_EQ(parse_host_options({}).options.com1, "modem");
  EXPECT_TRUE(parse_host_options({}).options.auto_download);
  EXPECT_FALSE(parse_host_options({"--no-auto-download"}).options.auto_download);
  EXPECT_FALSE(parse_host_options({}).options.ansi);
  EXPECT_FALSE(parse_host_options({}).options.utf8);
  EXPECT_TRUE(parse_host_options({"--emulation", "ANSI"}).options.ansi);
  EXPECT_TRUE(parse_host_options({"--charset", "utf-8"}).options.utf8);
  // When an option is repeated the last one wins: ansi sets the flag and pc clears it again.
  EXPECT_FALSE(parse_host_options({"--emulation", "ansi", "--emulation", "pc"}).options.ansi);
  close(master);
  close(slave);
  fs::remove_all(dir);
}

// A port another program holds (picocom, a second copy of this program) is
// refused before anything is touched, as the line itself would find it.
TEST(HostOptions, APortHeldByAnotherProgramIsRefused) {
  int master = -1, slave = -1;
  char name[256];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
  int holder = open(name, O_RDWR | O_NOCTTY);
  ASSERT_GE(holder, 0);
  // A flock lock belongs to one opening of the file, not to the process. The parser's own open of
  // the same name therefore meets the lock as another program's would, and a single process can
  // play both sides.
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
  std::string error = parse_host_options({"--com2", name}).error;
  EXPECT_EQ(error, "--com2: " + std::string(name) + " is in use by another program");
  // Closing the holder's only descriptor releases the lock, so the same port is accepted next.
  close(holder);
  EXPECT_EQ(parse_host_options({"--com2", name}).error, "");
  close(master);
  close(slave);
}

// The reader of a FIFO (a print spooler) must not see a writer come and go
// before printout starts: it would take that for the end of its input.
TEST(HostOptions, APrinterFifoIsAcceptedWithoutAWriterComingAndGoing) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("qv-fifo-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::string fifo = (dir / "spool").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // With O_NONBLOCK the read end opens at once, though no writer is there.
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(parse_host_options({"--printer", fifo}).error, "");
  pollfd p{reader, POLLIN, 0};
  // The timeout of 0 only takes a look. No events is the expected answer, so 0 passes and only an
  // error fails.
  ASSERT_GE(poll(&p, 1, 0), 0);
  // On Linux a reader that has not yet seen a writer gets no POLLHUP; the flag appears once a
  // writer has opened the FIFO and closed it.
  EXPECT_EQ(p.revents & POLLHUP, 0) << "a writer opened the FIFO and closed it";
  close(reader);
  fs::remove_all(dir);
}

// Root may write to the file whatever its mode says, so the refusal can be tested only as an
// ordinary user.
TEST(HostOptions, APrinterFileTheUserCannotWriteIsRefused) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("qv-printer-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::string file = (dir / "locked.prn").string();
  std::fclose(std::fopen(file.c_str(), "w"));
  // The mode is changed after the file is made, since creating it needs write access.
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  std::string error = parse_host_options({"--printer", file}).error;
  // The message must name the file; whatever follows the name is left open.
  EXPECT_EQ(error.rfind("--printer: cannot write to " + file, 0), 0u) << error;
  EXPECT_EQ(fs::file_size(file), 0u);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace qv
