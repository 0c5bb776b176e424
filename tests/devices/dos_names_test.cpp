/*
 * Pins down how text is split into a drive number, a base of up to eight characters and an
 * extension of up to three, how patterns match directory entries, and which names stand for
 * devices. The pattern cases lean on the parser too, since a pattern goes through parse_dos_name
 * with wildcards allowed before it is matched.
 */
#include "devices/dos_names.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(DosNames, UsableNamesSplitIntoDriveNameAndExtension) {
  struct Case {
    const char* text;
    int drive;
    const char* base;
    const char* ext;
  };
  // Drive 0 means that no letter was given; letters count from 1, so B: gives 2 and c: gives 3.
  // The spelling is kept as typed.
  const Case cases[] = {
      {"A", 0, "A", ""},
      {"B:NOTES.TXT", 2, "NOTES", "TXT"},
      {"c:Mixed.Tx", 3, "Mixed", "Tx"},
      {"NAME.", 0, "NAME", ""},
      {"12345678.123", 0, "12345678", "123"},
      {"$~!#%&'(.)-_", 0, "$~!#%&'(", ")-_"},
      {"{A}@^`.b", 0, "{A}@^`", "b"},
  };
  for (const Case& c : cases) {
    DosName name;
    ASSERT_TRUE(parse_dos_name(c.text, name)) << c.text;
    EXPECT_EQ(name.drive, c.drive) << c.text;
    EXPECT_EQ(name.base, c.base) << c.text;
    EXPECT_EQ(name.ext, c.ext) << c.text;
  }
}

TEST(DosNames, NamesThatCouldLeaveTheDriveOrBreak83AreRefused) {
  // Separators and .. would lead out of the drive's directory. The wildcards are refused here
  // because the call leaves out the third argument.
  for (const char* text : {"",       "B:",    ".",           "..",     "../X",
                           "..\\X",  "A/B",   "/etc/passwd", "A\\B",   "NINECHARS.TXT",
                           "A.LONG", "A.B.C", ".TXT",        "SP ACE", "TAB\t",
                           "X\x01",  "\x80X", "A\x7f",       "1:FOO",  "A:B:C",
                           "LPT1:",  "*.TXT", "A?",          "A+B",    "A,B",
                           "A;B",    "A=B",   "A[1]",        "A|B",    "A<B",
                           "A\"B"}) {
    DosName name;
    EXPECT_FALSE(parse_dos_name(text, name)) << text;
  }
}

TEST(DosNames, WildcardPatternsMatchLikeDirectoryEntries) {
  struct Case {
    const char* pattern;
    const char* file;
    bool matches;
  };
  const Case cases[] = {
      {"*.*", "ANY.TXT", true},
      {"*.*", "NOEXT", true},
      {"*", "NOEXT", true},
      {"*", "ANY.TXT", false},
      {"*.TXT", "notes.txt", true},
      {"*.TXT", "NOTES.TX", false},
      {"C", "C", true},
      {"C", "CC", false},
      {"C", "C.TXT", false},
      {"?", "C", true},
      {"?", "CC", false},
      {"A?C.*", "ABC.D", true},
      {"A?C.*", "AC.D", false},
      {"AB??", "AB", true},
      {"N*.T*", "NAME.TXT", true},
      {"N*.T*", "OTHER.TXT", false},
      {"*.?", "X.A", true},
      {"*.?", "X.AB", false},
      {"*.*", "not valid name.txt", false},
  };
  for (const Case& c : cases) {
    DosName pattern;
    ASSERT_TRUE(parse_dos_name(c.pattern, pattern, true)) << c.pattern;
    EXPECT_EQ(dos_pattern_matches(pattern, c.file), c.matches) << c.pattern << " " << c.file;
  }
}

TEST(DosNames, DeviceNames) {
  // The result is the port's number, or 0 for no such device; the colon is required.
  EXPECT_EQ(printer_device_of("LPT1:"), 1);
  EXPECT_EQ(printer_device_of("lpt3:"), 3);
  EXPECT_EQ(printer_device_of("LPT4:"), 0);
  EXPECT_EQ(printer_device_of("LPT1"), 0);
  EXPECT_EQ(serial_port_of("com2:"), 2);
  EXPECT_EQ(serial_port_of("COM3:"), 0);
  EXPECT_TRUE(is_device_name("KYBD:"));
  EXPECT_FALSE(is_device_name("B:"));
  EXPECT_FALSE(is_device_name("B:X"));
}

}  // namespace
}  // namespace qv
