// What the program parses and writes means the same in every locale: DOS
// names, AT commands, numbers, line parameter strings, host options and the
// defaults file, each read in the C locale and then again under a locale
// where <cctype> or strtod would answer differently (tr_TR: "i" is not the
// lower case of "I"; de_DE: the decimal point is a comma).

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "devices/dos_names.h"
#include "devices/host/host_options.h"
#include "devices/host/modem/dial_target.h"
#include "devices/host/modem/hayes_engine.h"
#include "devices/line_params.h"
#include "devices/numeric_text.h"
#include "settings/settings.h"
#include "support/program_rig.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

// A locale to run the probes under, with a check that it really parts from C. differs asks the
// process's current locale, so its answer means something only after setlocale has switched to
// name.
struct LocaleCase {
  const char* name;        // as setlocale takes it
  const char* source;      // localedef's -i
  const char* difference;  // what sets it apart from the C locale
  std::function<bool()> differs;
};

// Each entry upsets a different family of parsers: the Turkish one those that fold letters through
// <cctype>, the German one those that read or write a decimal point. A new entry needs a source
// that can also serve as a test name.
const LocaleCase kLocales[] = {
    {"tr_TR.UTF-8", "tr_TR", "toupper('i') is not 'I'", [] { return std::toupper('i') != 'I'; }},
    {"de_DE.UTF-8", "de_DE", "the decimal point is ','",
     [] { return std::string(std::localeconv()->decimal_point) == ","; }},
};

// GoogleTest finds this by argument-dependent lookup when it shows the test's parameter. Without
// it the struct, which has no stream operator, would be printed as raw bytes.
void PrintTo(const LocaleCase& l, std::ostream* out) { *out << l.name; }

// Numbers shown in a form no locale touches.
std::string text(double value) {
  // to_chars ignores the locale and gives the shortest digits that read back as the same double,
  // so 12.5 shows as "12.5". It writes no terminating zero, hence the string is built from the two
  // ends.
  char out[64];
  return std::string(out, std::to_chars(out, out + sizeof out, value).ptr);
}

std::string line_params_text(std::string_view params) {
  std::optional<LineParams> p = parse_line_params(params);
  if (!p) return "malformed";
  // parity is a char, so adding it to the string appends the letter itself; to_string would have
  // shown its code.
  std::string out = p->port + " " + std::to_string(p->baud) + " " + p->parity + " " +
                    std::to_string(p->data_bits) + " " + std::to_string(p->stop_bits);
  for (const std::string& option : p->options) out += " " + option;
  return out;
}

// A modem fresh from reset, what it sends back for a command line, and the
// numbers it dialled.
struct RecordingPort : modem::ModemPort {
  // Replies and dialled numbers share one string, so a probe also checks their order: "atdt bbs\r"
  // gives the echoed line and then "<dial bbs>".
  std::string terminal;
  void to_terminal(std::string_view bytes) override { terminal += bytes; }
  void to_remote(std::string_view) override {}
  void dial(std::string_view number) override { terminal += "<dial " + std::string(number) + ">"; }
  void hang_up() override {}
};

// The line must bring its own "\r", since nothing is added here. Each call builds a new engine and
// port, so a register set by one probe cannot reach the next. A dial is only recorded and nothing
// ever connects, which is why the expected answer to atdt ends without a result code.
std::string modem_answer(std::string_view line) {
  modem::HayesEngine e;
  RecordingPort port;
  modem::hayes_reset(e);
  modem::hayes_set_speed(e, 1200);
  modem::hayes_terminal_input(e, line, 0, port);
  return port.terminal;
}

// The error text comes first in the result, so a refused option shows its reason in the failure
// message instead of an empty string.
std::string drive_letters(const std::string& arg) {
  OptionsResult parsed = parse_host_options({"--drive", arg});
  std::string letters = parsed.error;
  for (const auto& [letter, dir] : parsed.options.drives) letters += letter;
  return letters;
}

// Saves a defaults file with the entries given, loads it into a second
// program and shows what the entries became and what they set.
std::string defaults_text(const std::vector<std::pair<int, std::string>>& entries) {
  test::ProgramRig saver;
  // Entries count from 1. They are all given their built-in values first, and only then are the
  // ones under test overwritten; the other way round the test values would be lost.
  for (int n = 1; n <= kSettingCount; ++n) saver.s.settings.entry[n] = builtin_setting(n);
  for (const auto& [n, value] : entries) saver.s.settings.entry[n].value = value;
  save_settings(saver.s);
  // A second rig makes the file the only thing that passes between saving and loading, so a value
  // left in the saver's memory cannot hide a fault in either step.
  test::ProgramRig loader;
  loader.disk.put("quorvin.def", saver.disk.get("quorvin.def"));
  if (load_settings(loader.s) != LoadResult::Loaded) return "not loaded";
  const SessionState& s = loader.s;
  std::string out;
  // First the entries as text, in the caller's order, then the working values derived from them. A
  // margin width of "65.6" thus appears twice: as "65.6" here and as 66 further on.
  for (const auto& [n, value] : entries) out += s.settings.entry[n].value + "|";
  out += std::to_string(s.work.margin_width) + "|" + s.work.connect_prompt + "|" +
         s.work.comm_port + "|" + (s.work.help_line_on ? "help" : "no help") + "|" +
         (s.work.line_default.echo ? "echo" : "no echo");
  for (int i = 0; i < s.work.line_default.strip_count; ++i)
    out +=
        "|strip " + std::to_string(s.work.line_default.strips[static_cast<size_t>(i)].strip_char);
  return out;
}

// run must return text that depends on the code under test alone, because the same c_answer is
// expected under every locale.
struct Probe {
  const char* what;
  std::function<std::string()> run;
  std::string c_answer;  // what it gives in the C locale
};

// Built once, on the first call, and shared by all runs. The table holds only functions and fixed
// text, so nothing is parsed until a probe is run, and the locale in force at that moment is the
// one that counts.
const std::vector<Probe>& probes() {
  static const std::vector<Probe> kProbes = {
      {"dos_name_is(list.txt, LIST.TXT)",
       [] {
         return std::to_string(dos_name_is("list.txt", DosName{0, "LIST", "TXT"}));
       },
       "1"},
      {"*.TXT matches list.txt",
       [] {
         return std::to_string(dos_pattern_matches(DosName{0, "*", "TXT"}, "list.txt"));
       },
       "1"},
      {"the drive of i:file",
       [] {
         // The letter i is chosen because Turkish folds it differently; as the ninth letter it
         // must give drive 9.
         DosName name;
         return parse_dos_name("i:file", name) ? std::to_string(name.drive) : "refused";
       },
       "9"},
      {"com1: is a serial port", [] { return std::to_string(serial_port_of("com1:")); }, "1"},
      {"lpt1: is a printer", [] { return std::to_string(printer_device_of("lpt1:")); }, "1"},
      {"ati", [] { return modem_answer("ati\r"); }, "ati\r\r\nQUORVIN telnet modem\r\n\r\nOK\r\n"},
      {"ats7=30s7?", [] { return modem_answer("ats7=30s7?\r"); },
       "ats7=30s7?\r\r\n030\r\n\r\nOK\r\n"},
      {"atdt bbs", [] { return modem_answer("atdt bbs\r"); }, "atdt bbs\r<dial bbs>"},
      {"numeric_value(12.5)", [] { return text(numeric_value("12.5")); }, "12.5"},
      {"numeric_value(-1.5e-1)", [] { return text(numeric_value(" -1.5e-1")); }, "-0.15"},
      {"numeric_value(1,5)", [] { return text(numeric_value("1,5")); }, "1"},
      {"numeric_value(+2d2)", [] { return text(numeric_value("+2d2")); }, "200"},
      {"numeric_value(1e400)", [] { return text(numeric_value("1e400")); }, "inf"},
      {"numeric_value(-1e400)", [] { return text(numeric_value("-1e400")); }, "-inf"},
      {"numeric_value(1e-400)", [] { return text(numeric_value("1e-400")); }, "0"},
      {"whole_number(65.6)", [] { return std::to_string(whole_number(std::string_view("65.6"))); },
       "66"},
      {"number_text(0.5)", [] { return number_text(0.5); }, " .5"},
      {"number_text(-1.25)", [] { return number_text(-1.25); }, "-1.25"},
      {"number_text(1/3)", [] { return number_text(1.0 / 3); }, " .3333333"},
      {"number_text(1e20)", [] { return number_text(1e20); }, " 1E+20"},
      {"number_text(1.5e-7)", [] { return number_text(1.5e-7); }, " 1.5E-07"},
      {"number_field(1234567.5)", [] { return number_field(1234567.5); }, " 1234568 "},
      {"line params com1:9600,n,8,1,bin,cd500",
       [] { return line_params_text("com1:9600,n,8,1,bin,cd500"); }, "COM1 9600 N 8 1 BIN CD500"},
      {"line params COM2: 1200 ,o,7,2,rs,asc",
       [] { return line_params_text("COM2: 1200 ,o,7,2,rs,asc"); }, "COM2 1200 O 7 2 RS ASC"},
      {"line params com1:300,i,7,1", [] { return line_params_text("com1:300,i,7,1"); },
       "malformed"},
      {"line option cd500",
       [] {
         // An option that is missing shows as -1, apart from a string that was refused altogether.
         std::optional<LineParams> p = parse_line_params("COM1:300,E,7,1,cd500");
         return p ? text(static_cast<double>(line_option(*p, "CD").value_or(-1))) : "malformed";
       },
       "500"},
      {"host target",
       [] {
         auto t = modem::parse_host_target("\t bbs.example.org:2323 \n");
         return t ? t->host + " " + std::to_string(t->port) : "refused";
       },
       "bbs.example.org 2323"},
      {"--drive i=/", [] { return drive_letters("i=/"); }, "I"},
      {"the defaults file",
       [] {
         // The lower-case "i" must come back as "I" and still switch the help line on. "12.7"
         // stays as written in its entry but becomes strip character 13.
         return defaults_text({{setting::kEcho, "y"},
                               {setting::kHelpLine, "i"},
                               {setting::kConnectPrompt, "connect in"},
                               {setting::kCommPort, "com1:"},
                               {setting::kMarginWidth, "65.6"},
                               {setting::kStrip1, "12.7"},
                               {setting::kReplace1, "0"}});
       },
       "Y|I|CONNECT IN|COM1:|65.6|12.7|0|66|CONNECT IN|COM1:|help|echo|strip 13"},
  };
  return kProbes;
}

// Tells whether a directory of PATH holds the program as something this process may execute.
bool on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (size_t start = 0; start <= dirs.size();) {
    // find gives npos after the last colon, and min turns that into the string's length. For
    // "/bin" end is 4, start becomes 5, and the loop stops.
    size_t end = std::min(dirs.find(':', start), dirs.size());
    std::string file = dirs.substr(start, end - start) + "/" + program;
    if (::access(file.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// Sets the whole process to the locale for the test (from the system's
// locales, or generated with localedef into a temporary directory that
// LOCPATH then names) and back to "C" afterwards.
class LocaleTest : public ::testing::TestWithParam<LocaleCase> {
 protected:
  void SetUp() override {
    // Saved before any return or skip, because TearDown runs in those cases too and would
    // otherwise remove a LOCPATH the user had set.
    if (const char* old = std::getenv("LOCPATH")) old_locpath_ = old;
    const LocaleCase& l = GetParam();
    // A result other than null means the system already has the locale. It is switched back at
    // once, so that the test body starts in C.
    if (std::setlocale(LC_ALL, l.name)) {
      std::setlocale(LC_ALL, "C");
      return;
    }
    if (!on_path("localedef"))
      GTEST_SKIP() << "no " << l.name << " locale and no localedef to make it";
    dir_.emplace();
    // The output name contains a slash, so localedef writes a directory there and leaves the
    // system's locale archive alone.
    std::string command = std::string("localedef -i ") + l.source + " -f UTF-8 " + dir_->path() +
                          "/" + l.name + " >" + dir_->path() + "/localedef.log 2>&1";
    int status = std::system(command.c_str());
    // The directory decides, not the exit status, since localedef can report mere warnings with a
    // non-zero status and still write the locale.
    if (!std::filesystem::exists(dir_->path() + "/" + l.name))
      GTEST_SKIP() << "localedef could not make " << l.name << " (status " << status
                   << "): " << dir_->get("localedef.log");
    ::setenv("LOCPATH", dir_->path().c_str(), 1);
  }
  void TearDown() override {
    std::setlocale(LC_ALL, "C");
    if (old_locpath_) {
      ::setenv("LOCPATH", old_locpath_->c_str(), 1);
    } else {
      ::unsetenv("LOCPATH");
    }
  }

  // Filled only when the locale has to be generated. It belongs to the fixture because LOCPATH
  // still points into it while the test body calls setlocale.
  std::optional<test::TempDir> dir_;
  // Empty when LOCPATH was not set, in which case TearDown removes the variable instead of setting
  // it to an empty one.
  std::optional<std::string> old_locpath_;
};

TEST_P(LocaleTest, ParsersAnswerAsInTheCLocale) {
  const LocaleCase& l = GetParam();
  ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
  // A failure in this pass points at the parser or the expected answer itself, not at the locale.
  for (const Probe& p : probes()) EXPECT_EQ(p.run(), p.c_answer) << p.what << " in C";

  ASSERT_NE(std::setlocale(LC_ALL, l.name), nullptr) << l.name;
  // Without this check a locale that is present but behaves like C would let the second pass
  // succeed without proving anything.
  ASSERT_TRUE(l.differs()) << l.name << " should differ from C: " << l.difference;
  for (const Probe& p : probes()) EXPECT_EQ(p.run(), p.c_answer) << p.what << " in " << l.name;
}

INSTANTIATE_TEST_SUITE_P(Locales, LocaleTest, ::testing::ValuesIn(kLocales),
                         [](const ::testing::TestParamInfo<LocaleCase>& info) {
                           // Test names may hold only letters, digits and underscores, so "tr_TR"
                           // serves where "tr_TR.UTF-8" would be rejected.
                           return std::string(info.param.source);
                         });

}  // namespace
}  // namespace qv
