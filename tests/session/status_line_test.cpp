/*
 * Checks what row 25 shows: a message, the help line, or the strip of Alt strings. show_status
 * gives the cursor back by itself. draw_help_line puts it at s.prompt.saved_row and saved_col, so
 * these must be set first, which restore_status does from the current position.
 */
#include "session/status_line.h"

#include <gtest/gtest.h>

#include <string>

#include "devices/devices.h"
#include "support/program_rig.h"

namespace qv {
namespace {

class StatusLineTest : public ::testing::Test, public test::ProgramRig {
 protected:
  StatusLineTest() {
    start_terminal();
    screen_locate(dev, 20, 5);
  }
};

TEST_F(StatusLineTest, TheStatusLineShowsAtMost78CharactersAndGivesTheCursorBack) {
  // The arrow takes column 1 and the text columns 2 to 79, so 70 letters and the digits 0 to 7
  // make up the 78 that fit.
  show_status(s, std::string(70, 'm') + "0123456789" + std::string(20, 'z'));
  EXPECT_EQ(row(25), "►" + std::string(70, 'm') + "01234567");
  EXPECT_EQ(cell(25, 1).fg, s.work.highlight);
  EXPECT_EQ(cell(25, 2).fg, s.work.background);
  EXPECT_EQ(cell(25, 2).bg, s.work.foreground);
  EXPECT_EQ(cell(25, 79).bg, s.work.foreground);
  EXPECT_EQ(cursor_row(dev), 20);
  EXPECT_EQ(cursor_col(dev), 5);
  show_status(s, "short");
  EXPECT_EQ(row(25), "►short");
  EXPECT_EQ(cell(25, 79).bg, s.work.foreground);  // blanks to 78 characters, reversed
}

TEST_F(StatusLineTest, TheHelpLineOrABlankRow) {
  s.prompt.saved_row = 7;
  s.prompt.saved_col = 3;
  s.work.help_line_on = false;
  draw_help_line(s);
  EXPECT_EQ(row(25), "");
  EXPECT_EQ(cursor_row(dev), 7);
  EXPECT_EQ(cursor_col(dev), 3);
  s.work.help_line_on = true;
  draw_help_line(s);
  EXPECT_EQ(row(25), " " + std::string(kHelpLine));
  EXPECT_EQ(cell(25, 1).bg, s.work.background);
  EXPECT_EQ(cell(25, 2).bg, s.work.foreground);
}

TEST_F(StatusLineTest, RestoreStatusLeavesTheHelpLineAloneWhileAnAltStringIsSet) {
  // The row is blanked first, so whatever stands there afterwards was drawn by restore_status.
  // With the help line switched on again, only the string in slot 4 keeps it away.
  s.work.help_line_on = false;
  draw_help_line(s);
  s.work.help_line_on = true;
  // Slots count from 0 and labels from 1, so slot 4 shows after the 5.
  s.term.alt_strings[4] = "hello";
  screen_locate(dev, 12, 9);
  restore_status(s);
  EXPECT_EQ(row(25), "1       2       3       4       5hello  6       7       8       9       0")
      << "the strip instead of the help line";
  EXPECT_EQ(s.prompt.saved_row, 12);
  EXPECT_EQ(cursor_col(dev), 9);
  s.term.alt_strings[4].clear();
  restore_status(s);
  EXPECT_EQ(row(25), " " + std::string(kHelpLine));
}

}  // namespace
}  // namespace qv
