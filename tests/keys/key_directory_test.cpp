/*
 * Checks the function key directory that Alt-J opens over the terminal screen: paging through four
 * groups of ten keys, revising a key, and the file that stores them. The fixture fills the screen
 * with known text, and run() feeds the typed keys one tick apart and keeps the screen at every
 * wait, so a test can look at any moment of a visit. The keys live in three places that the tests
 * hold against each other: the box on the screen, the table s.function_keys.keys, and quorvin.key
 * on the simulated disk, compared byte for byte with a file built by key_file().
 */
#include "keys/key_directory.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/channels.h"
#include "session/status_line.h"
#include "support/program_rig.h"

namespace qv {
namespace {

// The Func page over terminal text: LOGON and a return on F1, a bell on F2,
// 40 digits on F10.
const char* const kFuncPage =
    R"(t01...................................╒══════════════════════════════════════╕..
t02...................................│     ===FUNCTION KEY DIRECTORY===     │..
t03...................................│               Func F1-10             │..
t04...................................│F-   Input String                     │..
t05...................................│ 1 = LOGON}                           │
t06...................................│ 2 = AGB                              │
t07...................................│ 3 =                                  │
t08...................................│ 4 =                                  │
t09...................................│ 5 =                                  │
t10...................................│ 6 =                                  │
t11...................................│ 7 =                                  │
t12...................................│ 8 =                                  │
t13...................................│ 9 =                                  │
t14...................................│10 = 012345678901234567890123456789012│
t15...................................╞══════════════════════════════════════╡..
t16...................................│Press:  R to revise Func-F assignments│
t17...................................│    F / B to page through directory   │
t18...................................│        X to exit to terminal         │
t19...................................╘══════════════════════════════════════╛
t20.............................................................................
t21.............................................................................
t22.............................................................................
t23.............................................................................
t24----------------------------------------------------------------------------
 ^PrtSc=prnt  Alt- T=tran R=recv V=view D=dial E=echo M=mesg X=exit <Home>=Help
)";

// X: the box stays, its lower part says how to go on.
const char* const kLeft =
    R"(t01...................................╒══════════════════════════════════════╕..
t02...................................│     ===FUNCTION KEY DIRECTORY===     │..
t03...................................│               Func F1-10             │..
t04...................................│F-   Input String                     │..
t05...................................│ 1 = LOGON}                           │
t06...................................│ 2 = AGB                              │
t07...................................│ 3 =                                  │
t08...................................│ 4 =                                  │
t09...................................│ 5 =                                  │
t10...................................│ 6 =                                  │
t11...................................│ 7 =                                  │
t12...................................│ 8 =                                  │
t13...................................│ 9 =                                  │
t14...................................│10 = 012345678901234567890123456789012│
t15...................................╞══════════════════════════════════════╡..
t16...................................│===Proceed ...                        │
t17...................................│                                      │
t18...................................│                                      │
t19...................................╘══════════════════════════════════════╛
t20.............................................................................
t21.............................................................................
t22.............................................................................
t23.............................................................................
t24----------------------------------------------------------------------------
 ^PrtSc=prnt  Alt- T=tran R=recv V=view D=dial E=echo M=mesg X=exit <Home>=Help
)";

// The " Alt" page waiting for the key to revise.
const char* const kRevisePrompt =
    R"(t01...................................╒══════════════════════════════════════╕..
t02...................................│     ===FUNCTION KEY DIRECTORY===     │..
t03...................................│                Alt F1-10             │..
t04...................................│F-   Input String                     │..
t05...................................│ 1 =                                  │
t06...................................│ 2 =                                  │
t07...................................│ 3 =                                  │
t08...................................│ 4 =                                  │
t09...................................│ 5 =                                  │
t10...................................│ 6 =                                  │
t11...................................│ 7 =                                  │
t12...................................│ 8 =                                  │
t13...................................│ 9 =                                  │
t14...................................│10 =                                  │
t15...................................╞══════════════════════════════════════╡..
t16...................................│Press Func. key to revise:            │
t17...................................│                                      │
t18...................................│   or X to exit to terminal           │
t19...................................╘══════════════════════════════════════╛
t20.............................................................................
t21.............................................................................
t22.............................................................................
t23.............................................................................
t24----------------------------------------------------------------------------
 ^PrtSc=prnt  Alt- T=tran R=recv V=view D=dial E=echo M=mesg X=exit <Home>=Help
)";

// Plain F3 on the " Alt" page, with LOGON}, a Ctrl-G and "x" typed.
const char* const kRevision =
    R"(t01...................................╒══════════════════════════════════════╕..
t02...................................│     ===FUNCTION KEY DIRECTORY===     │..
t03...................................│                Alt F1-10             │..
t04...................................│F-   Input String                     │..
t05...................................│ 1 =                                  │
t06...................................│ 2 =                                  │
t07...................................│ 3 =                                  │
t08...................................│ 4 =                                  │
t09...................................│ 5 =                                  │
t10...................................│ 6 =                                  │
t11...................................│ 7 =                                  │
t12...................................│ 8 =                                  │
t13...................................│ 9 =                                  │
t14...................................│10 =                                  │
════════════════════════════════════════════════════════════════════════════════
New input string for  Alt-F 3:
►LOGON}Gx


────────────────────────────────────────────────────────────────────────────────
Use } as substitute for carriage returns
       ◄─┘ to leave key unchanged
<space>◄─┘ to clear key

 ^PrtSc=prnt  Alt- T=tran R=recv V=view D=dial E=echo M=mesg X=exit <Home>=Help
)";

// Back on the page after the revision: rows 15-24 were the revision's.
const char* const kAfterRevision =
    R"(t01...................................╒══════════════════════════════════════╕..
t02...................................│     ===FUNCTION KEY DIRECTORY===     │..
t03...................................│                Alt F1-10             │..
t04...................................│F-   Input String                     │..
t05...................................│ 1 =                                  │
t06...................................│ 2 =                                  │
t07...................................│ 3 = LOGON}Gx                         │
t08...................................│ 4 =                                  │
t09...................................│ 5 =                                  │
t10...................................│ 6 =                                  │
t11...................................│ 7 =                                  │
t12...................................│ 8 =                                  │
t13...................................│ 9 =                                  │
t14...................................│10 =                                  │
                                      ╞══════════════════════════════════════╡
                                      │Press:  R to revise  Alt-F assignments│
                                      │    F / B to page through directory   │
                                      │        X to exit to terminal         │
                                      ╘══════════════════════════════════════╛





 ^PrtSc=prnt  Alt- T=tran R=recv V=view D=dial E=echo M=mesg X=exit <Home>=Help
)";

// An extended key is a null byte followed by its scan code. The braces build the string from the
// two characters, so the null is kept; as a C string it would end right there and come out empty.
std::string fkey(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

// One record of the key file as the format lays it out.
std::string record(std::string_view text, int length) {
  // The text is padded with blanks to 126 bytes (a longer one is cut there), then come two bytes
  // of length, low byte first, 128 in all. A length of 300 is 0x012C and is laid down as 2C 01.
  // Only the length tells blanks at the end of a text from the padding.
  std::string bytes(text);
  bytes.resize(126, ' ');
  bytes += static_cast<char>(length & 0xFF);
  bytes += static_cast<char>(length >> 8);
  return bytes;
}

// The whole key file: the header, then keys 1-40 (empty unless given).
std::string key_file(const std::map<int, std::string>& keys) {
  // Ten characters of marker and 118 blanks make the header as long as a record, so key k starts
  // at byte k * 128: key 3 at 384, its length at 510.
  std::string file = "INITIALIII" + std::string(118, ' ');
  for (int k = 1; k <= 40; ++k) {
    // A key not in the map gets 126 blanks and a zero length. The result is thus always 41 * 128 =
    // 5248 bytes, and comparing whole files also shows up a write that went to the wrong key.
    auto it = keys.find(k);
    std::string text = it == keys.end() ? "" : it->second;
    file += record(text, static_cast<int>(text.size()));
  }
  return file;
}

// Fixture for visits to the directory. The keys are numbered 1 to 40 through the groups, Func
// 1-10, Alt 11-20, Shft 21-30 and Ctrl 31-40, and s.key_directory.page counts the groups from 1.
class KeyDirectory : public ::testing::Test, public test::ProgramRig {
 protected:
  void SetUp() override {
    start_terminal();
    screen_clear(dev);
    // Terminal text on every row, reaching column 80 on rows 1-23, so that
    // whatever the box covers and whatever it leaves shows.
    for (int r = 1; r <= 24; ++r) {
      // Two digits for every row, t01 to t24, so that a row restored in the wrong place can be
      // told from its neighbours.
      std::string text = (r < 10 ? "t0" : "t") + std::to_string(r);
      text.resize(r < 24 ? 80 : 79, r < 24 ? '.' : '-');
      screen_locate(dev, r, 1);
      screen_put(dev, text);
    }
    draw_help_line(s);
    // A place outside the box and away from column 1, so that a visit that does not put the cursor
    // back is noticed.
    screen_locate(dev, 12, 7);
  }

  // Alt-J, then each key a tick after the last (an extended key whole, a
  // text a key per character); the screen is kept at every wait for one.
  void run(const std::vector<std::string>& typed) {
    // Alt-J is not given a tick, so it takes no wait of its own: the first screen kept is the
    // directory already drawn, before the first typed key is taken.
    keys.extended(36);
    double tick = clock.ticks();
    for (const std::string& k : typed) {
      // An extended key is two bytes but one press. Sent through the loop below, it would arrive
      // as two separate keys.
      if (is_extended(k)) {
        keys.at_tick(tick += 1).key(k);
        continue;
      }
      // A text of n characters makes n waits, so waits counts presses and not the entries of
      // typed. With "R", an F-key, "new" and "\r", the Enter is press 5, counting from 0.
      for (char c : k) keys.at_tick(tick += 1).key(std::string(1, c));
    }
    keys.now();
    // A test may make several visits; screens left from the one before would shift the indexes.
    waits.clear();
    clock.on_wait = [this] { waits.push_back(screen()); };
    settle(go(Step::LoopTop));
    // Taken off again so that a later settle() in the same test adds no screens to this visit.
    clock.on_wait = nullptr;
  }

  // waits[i] is the screen just before press i is taken, counting from 0.
  std::vector<std::string> waits;
};

TEST_F(KeyDirectory, TheFuncPageCellForCellAndXLeavesTheBoxWithTheCursorBack) {
  // The table holds a real carriage return; the box shows the substitute, here }, in its place.
  s.function_keys.keys[1] = "LOGON\r";
  s.function_keys.keys[2] = "A\aB";
  // The box has room for the first 33 of the 40 digits: 38 columns inside the frame less the five
  // of "10 = ".
  s.function_keys.keys[10] = "0123456789012345678901234567890123456789";
  run({"x"});
  ASSERT_EQ(waits.size(), 1u);
  // The box covers columns 39 to 78. Rows 1-4 and 15 keep the two dots to the right of it, while
  // rows 5-14 and 16-19 have blanks there, so the expected text simply ends at the frame.
  EXPECT_EQ(waits[0], kFuncPage);
  EXPECT_EQ(screen(), kLeft);
  EXPECT_EQ(s.key_directory.page, 1);
  EXPECT_EQ(cursor_row(dev), 12);
  EXPECT_EQ(cursor_col(dev), 7);
  EXPECT_TRUE(dev.screen.cursor_visible);
  // The one beep belongs to the visit itself; the beeps of refused keys come on top of it.
  EXPECT_EQ(sound.beeps(), 1);
  EXPECT_EQ(com1.sent(), "");
  EXPECT_FALSE(file_is_open(dev, kKeyFileChannel));

  const WorkingValues& w = s.work;
  EXPECT_EQ(cell(3, 55).fg, w.highlight) << "the group label is bright";
  EXPECT_EQ(cell(3, 59).fg, w.foreground);
  EXPECT_EQ(cell(4, 40).fg, w.background) << "the column heads are reversed";
  EXPECT_EQ(cell(4, 40).bg, w.foreground);
  EXPECT_EQ(cell(4, 78).fg, w.foreground);
  EXPECT_EQ(cell(5, 49).fg, w.foreground) << "the substitute for a return is plain";
  // The strings start in column 45, so A, the bell's G and B stand in columns 45 to 47 and only
  // the middle one is bright.
  EXPECT_EQ(cell(6, 46).fg, w.highlight) << "a bell shows as a bright G";
  EXPECT_EQ(cell(6, 47).fg, w.foreground);
}

// The pages in turn: each shows its own group; F after Ctrl is Func again,
// B before Func is Ctrl, and the page a visit ended on starts the next.
TEST_F(KeyDirectory, FAndBPageRoundTheFourGroupsAndThePageIsKept) {
  // Gives the first key of each group, numbers 1, 11, 21 and 31, a text of its own, so that row 5
  // tells which group is shown.
  for (int group = 0; group < 4; ++group)
    s.function_keys.keys[10 * group + 1] = "key " + std::to_string(10 * group + 1);
  run({"F", "f", "F", "F", "b", "X"});
  struct Page {
    const char* label_row;
    const char* first_key;
    const char* press;
  };
  const Page pages[] = {
      {"│               Func F1-10             │..", "│ 1 = key 1                            │",
       "│Press:  R to revise Func-F assignments│"},
      {"│                Alt F1-10             │..", "│ 1 = key 11                           │",
       "│Press:  R to revise  Alt-F assignments│"},
      {"│               Shft F1-10             │..", "│ 1 = key 21                           │",
       "│Press:  R to revise Shft-F assignments│"},
      {"│               Ctrl F1-10             │..", "│ 1 = key 31                           │",
       "│Press:  R to revise Ctrl-F assignments│"},
  };
  // The page on view before each press, counted from 0. F steps from 0 to 3 and wraps to 0, b
  // steps back from 0 to 3, and X is pressed there. Small letters work like capitals.
  const int order[] = {0, 1, 2, 3, 0, 3};
  ASSERT_EQ(waits.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    std::istringstream rows(waits[i]);
    std::vector<std::string> r(26);
    // Lines are stored under their screen row numbers, r[1] to r[25]; r[0] stays empty.
    for (int n = 1; n <= 25; ++n) std::getline(rows, r[n]);
    const Page& p = pages[order[i]];
    // substr counts bytes, not columns. The 38 columns left of the box are plain ASCII, one byte
    // each, so byte 38 is column 39, the left frame. Past it the frame characters take several
    // bytes, and an offset would no longer match a column.
    EXPECT_EQ(r[3].substr(38), p.label_row) << "wait " << i;
    EXPECT_EQ(r[5].substr(38), p.first_key) << "wait " << i;
    EXPECT_EQ(r[16].substr(38), p.press) << "wait " << i;
  }
  // The stored page counts from 1, so Ctrl, index 3 in the order above, is 4 here.
  EXPECT_EQ(s.key_directory.page, 4);
  EXPECT_EQ(sound.beeps(), 1);

  run({"X"});
  ASSERT_EQ(waits.size(), 1u);
  EXPECT_NE(waits[0].find("Ctrl F1-10"), std::string::npos) << "the next visit starts on Ctrl";
}

TEST_F(KeyDirectory, OtherKeysOnlyBeepInTheDirectoryAndAtTheRevisePrompt) {
  run({"q", fkey(72), "\r", "F", "R", "a", fkey(71), "\r", fkey(36), "x"});
  ASSERT_EQ(waits.size(), 10u);
  // Waits 1 to 3 come after q, scan code 72 and Enter, none of which may change the page. Wait 5
  // is the prompt that R brings up, and waits 6 to 9 follow the four keys it refuses, Alt-J itself
  // among them.
  for (int i = 1; i < 4; ++i) EXPECT_EQ(waits[i], waits[0]) << "wait " << i;
  EXPECT_EQ(waits[5], kRevisePrompt);
  for (int i = 6; i < 10; ++i) EXPECT_EQ(waits[i], kRevisePrompt) << "wait " << i;
  // One for the visit, three for the keys refused on the page, four for those refused at the
  // prompt. F, R and x add none.
  EXPECT_EQ(sound.beeps(), 1 + 3 + 4);
  EXPECT_EQ(s.key_directory.page, 2);
  EXPECT_EQ(row(16),
            "t16...................................│===Proceed ...                        │");
  // No key was revised, so the file is the header and 40 empty records.
  EXPECT_EQ(disk.get("quorvin.key"), key_file({}));
  EXPECT_EQ(com1.sent(), "");
}

// The revision screen, the string typed with the substitute and a control
// key, and the key file holding it at once, byte for byte.
TEST_F(KeyDirectory, ARevisionIsWrittenAtOnceWithTheReturnInPlaceOfTheSubstitute) {
  // The presses are F 0, R 1, plain F3 2, the eight characters 3 to 10, Enter 11 and X 12. Wait 2
  // is therefore the prompt, wait 11 the full text before Enter, and wait 12 the page drawn again.
  run({"F", "R", fkey(61), "LOGON}\ax", "\r", "X"});
  ASSERT_GE(waits.size(), 13u);
  EXPECT_EQ(waits[2], kRevisePrompt);
  EXPECT_EQ(waits[11], kRevision);
  EXPECT_EQ(waits[12], kAfterRevision);
  // Plain F3 on page 2 is key 10 + 3 = 13. The typed } is stored as a carriage return, and the
  // bell goes in as it is.
  EXPECT_EQ(s.function_keys.keys[13], "LOGON\r\ax");
  EXPECT_EQ(disk.get("quorvin.key"), key_file({{13, "LOGON\r\ax"}}));
  EXPECT_EQ(cell(7, 51).fg, s.work.highlight);
  EXPECT_FALSE(file_is_open(dev, kKeyFileChannel));
}

// A substitute that is itself a return (typed as the substitute into the
// defaults) shows as a bright M, in the box and on the revision screen,
// instead of moving the cursor out of them.
TEST_F(KeyDirectory, AReturnAsTheSubstituteShowsAsABrightM) {
  s.work.cr_substitute = "\r";
  // Printed as it is, the return in the middle would send the cursor back to column 1 and CD would
  // land outside the box.
  s.function_keys.keys[1] = "AB\rCD";
  run({"R", fkey(59), "\r", "X"});
  ASSERT_GE(waits.size(), 3u);
  std::istringstream first(waits[0]);
  std::vector<std::string> r(26);
  for (int n = 1; n <= 25; ++n) std::getline(first, r[n]);
  EXPECT_EQ(r[5], "t05...................................│ 1 = ABMCD                            │");
  EXPECT_EQ(r[6], "t06...................................│ 2 =                                  │");
  // Wait 2 is the revision screen, after R and F1 and before Enter. The help text there names the
  // substitute, so it needs the same replacement as the strings in the box.
  EXPECT_NE(waits[2].find("\nUse M as substitute for carriage returns\n"), std::string::npos)
      << waits[2];
  // Enter alone kept the key, and row 5 lies above the rows the revision screen takes up, so it
  // reads as it did at the first wait.
  EXPECT_EQ(row(5), r[5]);
  EXPECT_EQ(cell(5, 47).fg, s.work.highlight);
  EXPECT_EQ(cell(5, 48).fg, s.work.foreground);
}

// Plain F-keys revise the page's group, the shifted ones their own; the
// title has a blank before the number.
TEST_F(KeyDirectory, TheKeyRevisedAndItsTitleByPageAndScanCode) {
  struct Case {
    int page, scan, number;
    const char* title;
  };
  // The scan codes of F1 to F10 run from 59 plain, 84 with Shift, 94 with Ctrl and 104 with Alt. A
  // plain key depends on the page: 61 on page 2 is 10 + 3 = 13. The others do not: 96 is the third
  // Ctrl key, 30 + 3 = 33, although page 2 is on view, and 113 is the tenth Alt key, 20, from page
  // 3.
  const Case cases[] = {
      {1, 59, 1, "Func-F 1"},   {2, 61, 13, " Alt-F 3"},   {2, 96, 33, "Ctrl-F 3"},
      {1, 93, 30, "Shft-F 10"}, {3, 113, 20, " Alt-F 10"}, {4, 68, 40, "Ctrl-F 10"},
      {3, 84, 21, "Shft-F 1"},
  };
  // Collects the texts over all passes, because the table and the file are not reset between them.
  // The comparison at the end then shows that no revision disturbed an earlier one.
  std::map<int, std::string> stored;
  for (const Case& c : cases) {
    s.key_directory.page = c.page;
    std::string text = "k" + std::to_string(c.number);
    run({"R", fkey(c.scan), text, "\r", "X"});
    stored[c.number] = text;
    std::string heading = std::string("New input string for ") + c.title + ":";
    bool titled = false;
    // The number of waits varies with the length of the text, so the title is looked for in all of
    // them. The line breaks around it make sure that the whole line matches, with the blank that
    // stands before Alt.
    for (const std::string& w : waits)
      titled = titled || w.find("\n" + heading + "\n") != std::string::npos;
    EXPECT_TRUE(titled) << heading;
    EXPECT_EQ(s.function_keys.keys[static_cast<size_t>(c.number)], text) << c.title;
    // Revising a key of another group does not turn the page to that group.
    EXPECT_EQ(s.key_directory.page, c.page);
  }
  EXPECT_EQ(disk.get("quorvin.key"), key_file(stored));
}

TEST_F(KeyDirectory, EnterKeepsAKeyABlankClearsItAndALongStringIsKeptWhole) {
  const std::string forty = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
  // The file is put on the disk after SetUp has started the terminal, so the same two keys are
  // entered into the table by hand.
  disk.put("quorvin.key", key_file({{1, "KEEP"}, {2, "GONE"}}));
  s.function_keys.keys[1] = "KEEP";
  s.function_keys.keys[2] = "GONE";
  // Three revisions in one visit: Enter alone on F1, a blank and Enter on F2, and 40 characters on
  // F3.
  run({"R", fkey(59), "\r", "R", fkey(60), " \r", "R", fkey(61), forty, "\r", "X"});
  EXPECT_EQ(s.function_keys.keys[1], "KEEP");
  EXPECT_EQ(s.function_keys.keys[2], "");
  EXPECT_EQ(s.function_keys.keys[3], forty);
  EXPECT_EQ(disk.get("quorvin.key"), key_file({{1, "KEEP"}, {3, forty}}));
  // The box cuts the text to 33 characters; the table and the file checked above hold all 40.
  EXPECT_EQ(row(7), "t07...................................│ 3 = " + forty.substr(0, 33) + "│");
  EXPECT_EQ(row(6),
            "t06...................................│ 2 =                                  │");
}

// A record whose length is out of range was loaded as an empty key. Enter
// alone leaves the key unchanged, in the file too: what the record holds is
// kept for whoever mends it. A blank clears it, a new text replaces it.
TEST_F(KeyDirectory, EnterAloneLeavesADamagedRecordAsItIs) {
  std::string file = key_file({{1, "SAVED TEXT"}, {3, "ALSO SAVED"}});
  // The length sits 126 bytes into a record, and key 1's record starts at byte 128, after the
  // header. 2C 01 with the low byte first is 0x012C = 300, more than the 126 bytes a record has
  // for text.
  file.replace(128 + 126, 2, "\x2c\x01");      // key 1: length 300
  file.replace(2 * 128 + 126, 2, "\xff\xff");  // key 2: length -1
  file.replace(3 * 128 + 126, 2, "\x7f\x00");  // key 3: length 127
  disk.put("quorvin.key", file);
  // Opens the damaged key 1 for revision and leaves it with Enter alone. The whole file must come
  // out unchanged, both the text and the odd length.
  run({"R", fkey(59), "\r", "X"});
  EXPECT_EQ(disk.get("quorvin.key"), file);
  EXPECT_EQ(s.function_keys.keys[1], "");
  run({"R", fkey(60), " \r", "R", fkey(61), "NEW\r", "X"});
  std::string expected = file;
  // Clearing key 2 writes its whole record anew, 126 blanks and a zero length, from byte 256 on.
  // Key 1 keeps its damaged record through this visit as well.
  expected.replace(2 * 128, 128, key_file({{2, ""}}).substr(2 * 128, 128));
  expected.replace(3 * 128, 128, key_file({{3, "NEW"}}).substr(3 * 128, 128));
  EXPECT_EQ(disk.get("quorvin.key"), expected);
  EXPECT_EQ(s.function_keys.keys[3], "NEW");
}

// A key file gone or damaged since start-up is emptied when revising starts;
// the keys in memory stay as they were.
TEST_F(KeyDirectory, AKeyFileWithoutTheMarkerIsEmptiedAndTheTableKept) {
  s.function_keys.keys[5] = "MEMORY";
  disk.put("quorvin.key", "garbage");
  run({"R", fkey(59), "new", "\r", "X"});
  // Only the revised key reaches the emptied file. Key 5 stays in the table but is not written
  // along, so the two differ from here on.
  EXPECT_EQ(disk.get("quorvin.key"), key_file({{1, "new"}}));
  EXPECT_EQ(s.function_keys.keys[5], "MEMORY");
}

// The key file borrows channel 2 from a capture and gives it back.
TEST_F(KeyDirectory, ACaptureGetsItsChannelBackWhenTheDirectoryIsLeft) {
  disk.put("CAP.TXT", "before ");
  // Sets up by hand what a running capture consists of: the flag, the file name and the open
  // channel. The name is needed to open the file again after the channel was lent out.
  s.capture.active = true;
  s.capture.file_name = "CAP.TXT";
  file_open(dev, kCaptureChannel, "CAP.TXT", FileMode::Append);
  // The second R means that X is pressed at the revise prompt and not on the page, so the channel
  // must come back by that way out too.
  run({"R", fkey(59), "v", "\r", "R", "X"});
  EXPECT_EQ(s.function_keys.keys[1], "v");
  // Text arriving after the visit has to end up in the capture file, which shows that the channel
  // is open on the right file again.
  com1.deliver("after");
  settle(go(Step::LoopTop));
  file_close(dev, kCaptureChannel);
  // The new text follows the old directly, with a single end-of-file mark (1A) at the very end:
  // lending the channel out left none in the middle.
  EXPECT_EQ(disk.get("CAP.TXT"), "before after\x1a");
  EXPECT_EQ(disk.get("quorvin.key"), key_file({{1, "v"}}));
}

// The key file fails while a key is written: the recovery takes over (here
// the drive's rule, which starts again from the function keys).
TEST_F(KeyDirectory, AWriteProtectedKeyFileGoesToTheRecovery) {
  disk.fail_next_write(70);
  run({"R", fkey(59), "v", "\r", " "});
  EXPECT_NE(screen().find("===Proceed ..."), std::string::npos);
  // Had the table been changed before the write, it would now hold a v that the file does not
  // have.
  EXPECT_EQ(s.function_keys.keys[1], "") << "the table follows the file";
  EXPECT_EQ(disk.get("quorvin.key"), key_file({}));
  // The recovery must not leave the channel taken, since a capture uses the same one.
  EXPECT_FALSE(file_is_open(dev, kKeyFileChannel));
}

}  // namespace
}  // namespace qv
