/*
 * Takes the settings table through saving, loading, parsing and resetting on a test rig, and
 * checks both the stored entries and the working values made from them. Tests change entries
 * through value(), then call the function under test on the session state s. Parsing rewrites some
 * entries in place and fills s.work, whose line defaults must also match s.line. Saved bytes are
 * read from the rig's disk, printed ones from its printer.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "devices/devices.h"
#include "session/line_settings.h"
#include "support/program_rig.h"

namespace qv {
namespace {

class SettingsTest : public ::testing::Test, public test::ProgramRig {
 protected:
  // Entries count from 1, so the loop leaves index 0 alone. A test starts from the built-in values
  // and changes just what it needs.
  SettingsTest() {
    for (int n = 1; n <= kSettingCount; ++n) s.settings.entry[n] = builtin_setting(n);
  }
  std::string& value(int n) { return s.settings.entry[n].value; }
};

TEST_F(SettingsTest, ASavedFileReadsBackToTheSamePairs) {
  value(setting::kModemInit) = "ATZ\rATDT 555,1234\r";  // a carriage return and a comma inside
  value(setting::kPrintInit) = "\x1b@";
  value(setting::kConnectPrompt) = "say \"hi\"";  // cannot be carried as it is
  s.settings.entry[3].label = "Bits, data";
  save_settings(s);
  // Copied after the save because saving itself rewrites entries: the prompt now has apostrophes
  // and capitals, so an earlier copy would not match the file.
  Settings saved = s.settings;
  EXPECT_EQ(value(setting::kConnectPrompt), "SAY 'HI'");

  // A separate rig gets the file's bytes alone, so a match cannot come from state left in s.
  test::ProgramRig other;
  other.disk.put("quorvin.def", disk.get("quorvin.def"));
  ASSERT_EQ(load_settings(other.s), LoadResult::Loaded);
  for (int n = 1; n <= kSettingCount; ++n) {
    EXPECT_EQ(other.s.settings.entry[n].label, saved.entry[n].label) << n;
    EXPECT_EQ(other.s.settings.entry[n].value, saved.entry[n].value) << n;
  }
  EXPECT_EQ(other.s.work.modem_init, "ATZ\rATDT 555,1234\r");
}

TEST_F(SettingsTest, SavingClosesTheLineAndWritesWhatItHolds) {
  line_open(dev, "COM1:300,E,7,1");
  save_settings(s);
  EXPECT_FALSE(line_is_open(dev));
  std::string file = disk.get("quorvin.def");
  // The marker is 10 letters and 2 quotes, 14 bytes with its line end; at the tail the 0x1A makes
  // it 15.
  EXPECT_EQ(file.substr(0, 14), "\"INITIALIII\"\r\n");
  EXPECT_EQ(file.substr(file.size() - 15), "\"INITIALIII\"\r\n\x1a");
}

// Each case sets one entry, parses, and checks what the entry became and
// the working value it gave.
TEST_F(SettingsTest, ParsingNormalisesEntriesAndSetsTheWorkingValues) {
  using Check = std::function<bool(const SessionState&)>;
  struct Case {
    int entry;
    const char* value;
    const char* stored;
    Check check;
  };
  // Out-of-range numbers are treated in two ways. A strip code of 300 is no byte, so the entry
  // itself becomes "0" and no pair is added. Widths, delays and colours keep their text while the
  // working value is rounded or clamped: 65.6 gives 66, 100000 gives 32767 and foreground 99 gives
  // 31. The switches differ too: "yes" turns echo off and stores N, while "no" leaves the help
  // line on.
  const Case cases[] = {
      {setting::kEcho, "y", "Y", [](auto& s) { return s.work.line_default.echo; }},
      {setting::kEcho, "yes", "N", [](auto& s) { return !s.work.line_default.echo; }},
      {setting::kMessages, "Y", "Y", [](auto& s) { return s.work.line_default.messages; }},
      {setting::kHelpLine, "no", "NO", [](auto& s) { return s.work.help_line_on; }},
      {setting::kHelpLine, "n", "N", [](auto& s) { return !s.work.help_line_on; }},
      {setting::kStrip1, "13", "13",
       [](auto& s) {
         return s.work.line_default.strip_count == 1 &&
                s.work.line_default.strips[0].strip_char == '\r' &&
                s.work.line_default.strips[0].replacement.empty();
       }},
      {setting::kStrip1, "300", "0", [](auto& s) { return s.work.line_default.strip_count == 0; }},
      {setting::kStrip2, "abc", "0", [](auto& s) { return s.work.line_default.strip_count == 0; }},
      {setting::kStrip1, "-1", "0", [](auto& s) { return s.work.line_default.strip_count == 0; }},
      {setting::kReplace1, "999", "0",
       [](auto& s) { return s.work.line_default.strip_count == 0; }},
      {setting::kPacing, ">", ">",
       [](auto& s) { return s.work.line_default.pacing_option == "=P>"; }},
      {setting::kPacing, "", "", [](auto& s) { return s.work.line_default.pacing_option.empty(); }},
      {setting::kLoggedDrive, "c", "c:", [](auto& s) { return s.work.logged_drive == "c:"; }},
      {setting::kLoggedDrive, "A:\\", "A:", [](auto& s) { return s.work.logged_drive == "A:"; }},
      {setting::kLoggedDrive, "", ":", [](auto& s) { return s.work.logged_drive == ":"; }},
      {setting::kMarginWidth, " 65.6xyz", " 65.6xyz",
       [](auto& s) { return s.work.margin_width == 66; }},
      {setting::kMarginWidth, "100000", "100000",
       [](auto& s) { return s.work.margin_width == 32767; }},
      {setting::kRedialDelay, "-70000", "-70000",
       [](auto& s) { return s.work.redial_delay == -32768; }},
      {setting::kConnectPrompt, "connect 1200", "CONNECT 1200",
       [](auto& s) { return s.work.connect_prompt == "CONNECT 1200"; }},
      {setting::kForeground, "14", "14", [](auto& s) { return s.work.foreground == 14; }},
      {setting::kForeground, "99", "99", [](auto& s) { return s.work.foreground == 31; }},
      {setting::kBackground, "-3", "-3", [](auto& s) { return s.work.background == 0; }},
      {setting::kHighlight, "abc", "abc", [](auto& s) { return s.work.highlight == 0; }},
      {setting::kCommPort, "COM2:", "COM2:",
       [](auto& s) {
         return s.work.uart_control_register == 0x2FB && s.work.uart_status_register == 0x2FD;
       }},
      {setting::kCommPort, "com1:", "COM1:",
       [](auto& s) {
         // The string joins the port in capitals, the baud rate, E,7,1 and the CS,DS options,
         // which a case below replaces through kCommInit.
         return s.work.uart_control_register == 0x3FB &&
                s.work.line_default.param_string == "COM1:300,E,7,1,CS,DS";
       }},
      {setting::kCommPort,
       "/dev/ttyS1:", "/dev/ttyS1:", [](auto& s) { return s.work.uart_control_register == 0x2FB; }},
      {setting::kCommInit, ",CS0,DS0,LF", ",CS0,DS0,LF",
       [](auto& s) { return s.work.line_default.param_string == "COM1:300,E,7,1,CS0,DS0,LF"; }},
      {setting::kCrSubstitute, "", "", [](auto& s) { return s.work.cr_substitute.empty(); }},
      {setting::kCrSubstitute, "~!", "~!", [](auto& s) { return s.work.cr_substitute == "~"; }},
      {setting::kModemInit, "ATZ\r", "ATZ\r", [](auto& s) { return s.work.modem_init == "ATZ\r"; }},
  };
  for (const Case& c : cases) {
    // Entries changed by the case before are put back first, so that each case differs from the
    // defaults in one entry.
    for (int n = 1; n <= kSettingCount; ++n) s.settings.entry[n] = builtin_setting(n);
    value(c.entry) = c.value;
    parse_settings(s);
    EXPECT_EQ(value(c.entry), c.stored) << "entry " << c.entry << " \"" << c.value << '"';
    EXPECT_TRUE(c.check(s)) << "entry " << c.entry << " \"" << c.value << '"';
    EXPECT_EQ(s.line, s.work.line_default);
  }
}

TEST_F(SettingsTest, StripPairsWithAGapApplyTheirNonZeroPairs) {
  value(setting::kStrip1) = "0";
  value(setting::kReplace1) = "65";
  value(setting::kStrip2) = "10";
  value(setting::kStrip3) = "7";
  value(setting::kReplace3) = "42";
  parse_settings(s);
  const LineSettings& line = s.work.line_default;
  // Pair 1 has no strip character, so its 65 goes unused and pairs 2 and 3 move down to slots 0
  // and 1.
  ASSERT_EQ(line.strip_count, 2);
  EXPECT_EQ(line.strips[0], (StripPair{'\n', ""}));
  EXPECT_EQ(line.strips[1], (StripPair{'\a', "*"}));
  EXPECT_EQ(line.strips[2], StripPair{});
  // The length is given because the text holds a zero byte, which would end a plain literal. That
  // byte must survive: the newline goes, the bell becomes *, and the skipped pair's 0 does not
  // match it, leaving 5 of 6 bytes.
  std::string block("a\nb\a\0c", 6);
  apply_strip_pairs(line, block);
  EXPECT_EQ(block, std::string("ab*\0c", 5));
  EXPECT_EQ(value(setting::kReplace1), "65");
}

TEST_F(SettingsTest, ThePrintWidthGoesToThePrinterAndARefusedOneIsIgnored) {
  value(setting::kPrintWidth) = "10";
  parse_settings(s);
  file_open(dev, 3, "LPT1:", FileMode::Output);
  file_write(dev, 3, "abcdefghijklmno");
  file_close(dev, 3);
  // The line breaks after the 10th character, though nothing here but parsing set that width.
  EXPECT_EQ(printer.output(1), "abcdefghij\r\nklmno");

  value(setting::kPrintPort) = "NOWHERE:";
  value(setting::kPrintWidth) = "-5";
  value(setting::kModemInit) = "after";
  parse_settings(s);
  EXPECT_EQ(s.work.modem_init, "after");  // parsing went on past the refused width
  EXPECT_EQ(s.work.print_port, "NOWHERE:");
}

TEST_F(SettingsTest, ResetWritesAndAppliesTheBuiltInDefaults) {
  // A value unlike the default, so that 300 afterwards shows the entry was replaced.
  value(setting::kBaud) = "9600";
  reset_settings(s);
  EXPECT_EQ(value(setting::kBaud), "300");
  EXPECT_EQ(s.line.param_string, "COM1:300,E,7,1,CS,DS");
  EXPECT_EQ(s.work.margin_width, 70);
  EXPECT_EQ(s.work.logged_drive, "B:");
  EXPECT_EQ(s.work.cr_substitute, "}");
  EXPECT_TRUE(s.work.help_line_on);
  EXPECT_EQ(s.work.foreground, 7);
  EXPECT_EQ(s.work.highlight, 15);
  EXPECT_EQ(s.work.print_port, "LPT1:");
  EXPECT_EQ(s.work.screendump_file, "B:SCRNDUMP.QVN");
  EXPECT_EQ(s.work.redial_delay, 20);
  EXPECT_EQ(s.work.connect_prompt, "CONNECT");
  EXPECT_TRUE(disk.exists("quorvin.def"));
}

TEST_F(SettingsTest, LoadingAHugeOrBinaryFileStaysBounded) {
  // Each run is 1,048,576 bytes long, far past the 255 that an entry may hold, and that limit must
  // stand even though the load fails.
  std::string huge =
      "\"INITIALIII\"\r\n" + std::string(1 << 20, 'x') + "," + std::string(1 << 20, '"');
  disk.put("quorvin.def", huge);
  EXPECT_EQ(load_settings(s), LoadResult::Damaged);  // the quotes read as empty items
  for (int n = 1; n <= kSettingCount; ++n) EXPECT_LE(s.settings.entry[n].value.size(), 255u);
}

}  // namespace
}  // namespace qv
