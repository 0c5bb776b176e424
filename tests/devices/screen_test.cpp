/*
 * Exercises the text screen of 25 rows by 80 columns that programs write to through the Devices
 * object. The tests build new Devices, usually number the rows, place the cursor, make one call
 * and then read back characters, cell colours and the cursor. Rows 1 to 24 scroll while row 25
 * stays put, and many expectations rest on that split. Refused calls throw a DeviceError, which
 * failure_of turns into a number so that it can be compared, and several tests then check that the
 * refused call changed nothing. Positions count from 1, but display pages and the cells of a row
 * returned by screen_row count from 0.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/devices.h"
#include "devices/sound_backend.h"

namespace qv {
namespace {

// Reads the page on show, which need not be the page being written. The result is always a full
// row, so expected text has to go through padded first.
std::string row_text(const Devices& dev, int row) {
  std::string s;
  for (int c = 1; c <= kScreenCols; ++c) s += static_cast<char>(screen_char_at(dev, row, c));
  return s;
}

// resize cuts as well as fills: text longer than a row would lose its end.
std::string padded(std::string s) {
  s.resize(kScreenCols, ' ');
  return s;
}

// Rows 1-25 each hold their own number, so a scroll shows up as a shift.
void number_rows(Devices& dev) {
  for (int r = 1; r <= kScreenRows; ++r) {
    // Each row is reached by its position and not by a line end, so row 25 can be filled without
    // scrolling the others. The cursor is left behind "row 25", and a test that cares must move it
    // afterwards.
    screen_locate(dev, r, 1);
    screen_put(dev, "row " + std::to_string(r));
  }
}

struct Pos {
  int row, col;
};

void expect_cursor(const Devices& dev, Pos want) {
  EXPECT_EQ(cursor_row(dev), want.row);
  EXPECT_EQ(cursor_col(dev), want.col);
}

// Gives 0 when nothing is thrown. Exceptions other than DeviceError pass through and fail the
// test.
int failure_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const DeviceError& e) {
    return e.number;
  }
  return 0;
}

// ---- Taking a new row: line ends, wrap, 28 ---------------------------------

struct NewRowCase {
  // Becomes the end of the test's name, so it may hold only letters, digits and underscores and
  // must differ from the others.
  const char* name;
  Pos from;
  std::string text;
  Pos cursor;
  // True when taking the new row moves rows 1 to 24 up by one; row 25 is expected to stay in
  // either case.
  bool scrolls;
};

class NewRow : public testing::TestWithParam<NewRowCase> {};

TEST_P(NewRow, MovesOrScrollsRowsOneTo24Only) {
  const NewRowCase& t = GetParam();
  Devices dev;
  number_rows(dev);
  screen_locate(dev, t.from.row, t.from.col);
  screen_put(dev, t.text);
  expect_cursor(dev, t.cursor);
  // Column 80 is left out: the wrap cases write there before moving on.
  EXPECT_EQ(row_text(dev, 1), padded(t.scrolls ? "row 2" : "row 1"));
  // WrapOnRow24 writes its x in column 80 of row 24, and the scroll carries it up to row 23.
  // Comparing 79 columns lets one expectation serve all the cases.
  EXPECT_EQ(row_text(dev, 23).substr(0, 79), padded(t.scrolls ? "row 24" : "row 23").substr(0, 79));
  if (t.scrolls) {
    EXPECT_EQ(row_text(dev, 24), padded(""));
  }
  // Row 25 never moves; a character written at its column 80 stays there.
  EXPECT_EQ(row_text(dev, 25).substr(0, 6), "row 25");
}

// From row 25 a new row leads to row 24 and scrolls, just as it does from row 24. CR and LF each
// take a row of their own, so the pair moves from row 22 to row 24. Moving right past column 80
// takes a new row too, although it writes nothing.
INSTANTIATE_TEST_SUITE_P(
    Screen, NewRow,
    testing::Values(NewRowCase{"CrMidScreen", {10, 5}, "\r", {11, 1}, false},
                    NewRowCase{"LfMidScreen", {10, 5}, "\n", {11, 1}, false},
                    NewRowCase{"CrOnRow23", {23, 1}, "\r", {24, 1}, false},
                    NewRowCase{"CrOnRow24", {24, 7}, "\r", {24, 1}, true},
                    NewRowCase{"LfOnRow24", {24, 7}, "\n", {24, 1}, true},
                    NewRowCase{"CrOnRow25", {25, 7}, "\r", {24, 1}, true},
                    NewRowCase{"CrLfIsTwoRows", {22, 1}, "\r\n", {24, 1}, false},
                    NewRowCase{"WrapMidScreen", {3, 80}, "x", {4, 1}, false},
                    NewRowCase{"WrapOnRow24", {24, 80}, "x", {24, 1}, true},
                    NewRowCase{"WrapOnRow25", {25, 80}, "x", {24, 1}, true},
                    NewRowCase{"RightAtColumn80", {3, 80}, "\x1c", {4, 1}, false},
                    NewRowCase{"RightAtColumn80Row24", {24, 80}, "\x1c", {24, 1}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Screen, LongRunWrapsAcrossRowsAndScrollsAtTheBottom) {
  Devices dev;
  number_rows(dev);
  screen_locate(dev, 23, 1);
  std::string text(200, 'a');
  // The letter changes every 80 characters: a for 0 to 79, b for 80 to 159 and c for the last 40,
  // so each screen row shows which part of the text it got.
  for (int i = 0; i < 200; ++i) text[i] = static_cast<char>('a' + i / 80);
  screen_put(dev, text);
  // 80 on row 23, 80 on row 24, which then scrolls to row 23; 40 on row 24.
  EXPECT_EQ(row_text(dev, 22), std::string(80, 'a'));
  EXPECT_EQ(row_text(dev, 23), std::string(80, 'b'));
  EXPECT_EQ(row_text(dev, 24), padded(std::string(40, 'c')));
  // Filling row 23 only moves on to row 24; filling row 24 scrolls. One scroll in all leaves "row
  // 2" at the top.
  EXPECT_EQ(row_text(dev, 1), padded("row 2"));
  expect_cursor(dev, {24, 41});
  EXPECT_EQ(row_text(dev, 25), padded("row 25"));
}

TEST(Screen, ManyLinesLeaveTheLast24OnScreenInOrder) {
  Devices dev;
  screen_locate(dev, 25, 1);
  screen_put(dev, "status");
  // Writing the status text leaves the cursor on row 25, where the first line end would already
  // scroll.
  screen_locate(dev, 1, 1);
  for (int i = 1; i <= 100; ++i) screen_put(dev, "line " + std::to_string(i) + "\r");
  for (int r = 1; r <= 23; ++r)
    EXPECT_EQ(row_text(dev, r), padded("line " + std::to_string(77 + r)));
  EXPECT_EQ(row_text(dev, 24), padded(""));
  EXPECT_EQ(row_text(dev, 25), padded("status"));
}

// ---- Cursor moves: 29 and 28 ----------------------------------------------

struct MoveCase {
  const char* text;
  Pos from, to;
};

TEST(Screen, LeftAndRightMoveWithoutWriting) {
  // \x1d steps left and \x1c right. Left from column 1 goes to column 80 of the row above, except
  // at the top left corner, where the cursor stays. The last case goes from row 7, column 80 to
  // row 8, column 1 and back again.
  const MoveCase cases[] = {
      {"\x1d", {1, 1}, {1, 1}},    {"\x1d", {5, 1}, {4, 80}}, {"\x1d", {5, 10}, {5, 9}},
      {"\x1d", {25, 1}, {24, 80}}, {"\x1c", {3, 5}, {3, 6}},  {"\x1c\x1d", {7, 80}, {7, 80}},
  };
  for (const MoveCase& t : cases) {
    Devices dev;
    number_rows(dev);
    screen_locate(dev, t.from.row, t.from.col);
    screen_put(dev, t.text);
    SCOPED_TRACE(testing::Message() << "from " << t.from.row << "," << t.from.col);
    expect_cursor(dev, t.to);
    EXPECT_EQ(row_text(dev, 4), padded("row 4"));
    EXPECT_EQ(row_text(dev, 5), padded("row 5"));
  }
}

// ---- Tabs -----------------------------------------------------------------

TEST(Screen, TabWritesSpacesToTheNextStop) {
  // Stops lie 8 columns apart: 1, 9, 17 and so on up to 73. From 73 onwards no stop is left on the
  // row, so the tab blanks up to column 80 and the cursor takes the next row. On a stop, as at 9,
  // it goes on to the following one, 17.
  const struct {
    int from_col;
    Pos to;
  } cases[] = {{1, {3, 9}},   {5, {3, 9}},  {8, {3, 9}}, {9, {3, 17}},
               {72, {3, 73}}, {73, {4, 1}}, {80, {4, 1}}};
  for (const auto& t : cases) {
    Devices dev;
    screen_locate(dev, 3, 1);
    screen_put(dev, std::string(80, 'x'));
    // Filling all 80 columns has wrapped the cursor to row 4, so it has to be brought back.
    screen_locate(dev, 3, t.from_col);
    screen_put(dev, "\t");
    SCOPED_TRACE(testing::Message() << "from column " << t.from_col);
    expect_cursor(dev, t.to);
    // The first column the tab leaves alone. From 5 to 9 it blanks columns 5 to 8; after a wrap
    // the end is 81, so column 80 is blanked as well.
    int end = t.to.row == 3 ? t.to.col : 81;
    std::string want(80, 'x');
    for (int c = t.from_col; c < end; ++c) want[c - 1] = ' ';
    EXPECT_EQ(row_text(dev, 3), want);
  }
}

// ---- Glyphs and interpreted codes -----------------------------------------

TEST(Screen, UninterpretedControlCodesAreDrawnAndAdvance) {
  Devices dev;
  // A backspace is not obeyed but drawn as character 8 in column 2, so three characters leave the
  // cursor in column 4.
  screen_put(dev, "A\bB");
  EXPECT_EQ(screen_char_at(dev, 1, 2), 8);
  expect_cursor(dev, {1, 4});

  std::string glyphs;
  // The seven codes left out are the ones screen_put acts on, which leaves 256 - 7 = 249 to be
  // drawn, code 0 among them.
  for (int c = 0; c < 256; ++c)
    if (c != 7 && c != 9 && c != 10 && c != 12 && c != 13 && c != 28 && c != 29)
      glyphs += static_cast<char>(c);
  ASSERT_EQ(glyphs.size(), 249u);
  screen_clear(dev);
  screen_put(dev, glyphs);
  // The comparison goes through unsigned char because codes above 127 would turn negative where
  // char is signed. 249 characters fill three rows and 9 columns of the fourth, so the cursor ends
  // at row 4, column 10.
  for (size_t i = 0; i < glyphs.size(); ++i)
    EXPECT_EQ(screen_char_at(dev, 1 + static_cast<int>(i / 80), 1 + static_cast<int>(i % 80)),
              static_cast<unsigned char>(glyphs[i]));
  expect_cursor(dev, {4, 10});
}

struct CountingSound : SoundBackend {
  int beeps = 0;
  void beep() override { ++beeps; }
  void start_tone(int, int64_t) override {}
};

TEST(Screen, BellSoundsAndDrawsNothing) {
  Devices dev;
  CountingSound sound;
  dev.sound = &sound;
  // The string is a, bell, b, bell: \a takes no further letters, so the b after it is text.
  screen_put(dev, "a\ab\a");
  EXPECT_EQ(sound.beeps, 2);
  EXPECT_EQ(row_text(dev, 1), padded("ab"));
  expect_cursor(dev, {1, 3});
}

TEST(Screen, FormFeedAndClearBlankAllRowsInTheCurrentBackground) {
  // The form feed code and the direct call must do the same, row 25 and the cursor's return to the
  // top left included.
  for (const bool by_code : {true, false}) {
    Devices dev;
    number_rows(dev);
    screen_colour(dev, 14, 1);
    screen_locate(dev, 12, 30);
    if (by_code)
      screen_put(dev, "\f");
    else
      screen_clear(dev);
    expect_cursor(dev, {1, 1});
    for (int r = 1; r <= kScreenRows; ++r) {
      EXPECT_EQ(row_text(dev, r), padded(""));
      EXPECT_EQ(screen_row(dev.screen, 0, r)[40].bg, 1);
    }
  }
}

TEST(Screen, BlankingCellsMovesNoCursorAndScrollsNothingEvenAtTheEndOfRow24) {
  Devices dev;
  number_rows(dev);
  screen_locate(dev, 3, 7);
  screen_colour(dev, 7, 2);
  // Both end columns belong to the range: 2 to 80 leaves just the r of "row 24", and 1 to 3 on row
  // 5 leaves the space and the 5. Writing spaces up to column 80 of row 24 with screen_put would
  // wrap and scroll instead.
  screen_blank(dev, 24, 2, 80);
  screen_blank(dev, 5, 1, 3);
  screen_blank(dev, 6, 9, 8);  // an empty range
  EXPECT_EQ(row_text(dev, 24), padded("r"));
  EXPECT_EQ(row_text(dev, 5), padded("    5"));
  EXPECT_EQ(row_text(dev, 1), padded("row 1"));
  EXPECT_EQ(row_text(dev, 6), padded("row 6"));
  EXPECT_EQ(screen_row(dev.screen, 0, 24)[79].bg, 2);
  expect_cursor(dev, {3, 7});
  EXPECT_EQ(failure_of([&] { screen_blank(dev, 0, 1, 5); }), 5);
  EXPECT_EQ(failure_of([&] { screen_blank(dev, 1, 1, 81); }), 5);
}

// 32767 characters is the longest text taken. One more is refused before anything is drawn, as the
// blank first row shows.
TEST(Screen, TextLongerThan32767IsRefusedAndChangesNothing) {
  Devices dev;
  EXPECT_EQ(failure_of([&] { screen_put(dev, std::string(32768, 'x')); }), 5);
  EXPECT_EQ(row_text(dev, 1), padded(""));
  EXPECT_EQ(failure_of([&] { screen_put(dev, std::string(32767, 'x')); }), 0);
}

// The line end is a write of its own, so the longest text still fits.
TEST(Screen, PutLineEndsTheRowAndTakesTheLongestText) {
  Devices dev;
  screen_put_line(dev, "abc");
  EXPECT_EQ(row_text(dev, 1), padded("abc"));
  expect_cursor(dev, {2, 1});
  EXPECT_EQ(failure_of([&] { screen_put_line(dev, std::string(32767, 'x')); }), 0);
  EXPECT_EQ(failure_of([&] { screen_put_line(dev, std::string(32768, 'x')); }), 5);
}

// ---- Colours --------------------------------------------------------------

TEST(Screen, ColoursGiveForegroundBackgroundAndBlink) {
  // A foreground of 16 to 31 is the colour 16 lower with blink set, so 31 gives 15 blinking. Of
  // the background only the low three bits reach the cell: 9 becomes 1 and 15 becomes 7.
  const struct {
    int fg, bg;
    Cell want;
  } cases[] = {
      {7, 0, {'x', 7, 0, 0}},   {15, 7, {'x', 15, 7, 0}}, {16, 0, {'x', 0, 0, 1}},
      {31, 4, {'x', 15, 4, 1}}, {14, 9, {'x', 14, 1, 0}}, {0, 15, {'x', 0, 7, 0}},
  };
  for (const auto& t : cases) {
    Devices dev;
    screen_colour(dev, t.fg, t.bg);
    screen_put(dev, "x");
    SCOPED_TRACE(testing::Message() << t.fg << " on " << t.bg);
    EXPECT_EQ(screen_row(dev.screen, 0, 1)[0], t.want);
  }
}

TEST(Screen, ColoursOutOfRangeAreRefused) {
  // Each pair lies just outside one limit: foreground 0 to 31, background 0 to 15. The pen must be
  // left as it was, even when only the second value is bad.
  const std::pair<int, int> bad[] = {{-1, 0}, {32, 0}, {7, -1}, {7, 16}};
  for (auto [fg, bg] : bad) {
    Devices dev;
    EXPECT_EQ(failure_of([&] { screen_colour(dev, fg, bg); }), 5) << fg << " on " << bg;
    EXPECT_EQ(dev.screen.pen, Cell{}) << "colours changed by a refused call";
  }
}

TEST(Screen, ScrollingFillsTheNewRowWithTheCurrentColours) {
  Devices dev;
  screen_colour(dev, 2, 3);
  screen_locate(dev, 24, 1);
  screen_put(dev, "\r");
  // Column 80 of the new row was never written to, so its colours can only come from the scroll.
  EXPECT_EQ(screen_row(dev.screen, 0, 24)[79], (Cell{' ', 2, 3, 0}));
}

// ---- Positions ------------------------------------------------------------

TEST(Screen, LocateAndReadRefusePositionsOffTheScreen) {
  const Pos bad[] = {{0, 1}, {1, 0}, {26, 1}, {1, 81}, {-1, 5}, {0, 0}};
  for (Pos p : bad) {
    Devices dev;
    // Starts away from the corner, so that a refused call which still moved the cursor would show.
    screen_locate(dev, 4, 4);
    EXPECT_EQ(failure_of([&] { screen_locate(dev, p.row, p.col); }), 5) << p.row << "," << p.col;
    EXPECT_EQ(failure_of([&] { screen_char_at(dev, p.row, p.col); }), 5) << p.row << "," << p.col;
    expect_cursor(dev, {4, 4});
  }
  Devices dev;
  screen_locate(dev, 25, 80);
  expect_cursor(dev, {25, 80});
}

TEST(Screen, FailureCarriesThePlace) {
  Devices dev;
  // Errors raised while the scope lives carry its number, which tells the caller where in the
  // program the call was made.
  PlaceScope scope(dev, 11);
  try {
    screen_locate(dev, 0, 1);
    FAIL() << "no failure";
  } catch (const DeviceError& e) {
    EXPECT_EQ(e.place, 11);
  }
}

// ---- Display pages --------------------------------------------------------

TEST(Screen, WritingToAPageOutOfSightLeavesTheShownPage) {
  Devices dev;
  screen_put(dev, "on view");
  // The last two arguments are the page written to and the page shown. Here text goes to page 1
  // while page 0 stays in view, so row_text cannot see it and screen_row has to name the page.
  screen_mode(dev, 0, 1, 1, 0);
  expect_cursor(dev, {1, 1});  // page 1 has a cursor of its own
  screen_put(dev, "hidden");
  EXPECT_EQ(row_text(dev, 1), padded("on view"));
  EXPECT_EQ(screen_row(dev.screen, 1, 1)[0].ch, 'h');

  screen_mode(dev, 0, 1, 1, 1);  // show what was built
  EXPECT_EQ(row_text(dev, 1), padded("hidden"));

  screen_mode(dev, 0, 1, 0, 0);
  // Page 0 kept its own cursor, still behind the 7 characters of "on view".
  expect_cursor(dev, {1, 8});
  screen_put(dev, "!");
  EXPECT_EQ(row_text(dev, 1), padded("on view!"));
}

TEST(Screen, ModesAndPagesOutOfRangeAreRefused) {
  // Each row breaks one rule: the mode, the second argument's range of 0 to 255, or a page number.
  // Mode 0 refuses page 4, while modes 1 and 2 already refuse page 1.
  const int bad[][4] = {{3, 1, 0, 0},   {-1, 1, 0, 0}, {0, 1, 4, 0}, {0, 1, 0, 4}, {0, -1, 0, 0},
                        {0, 256, 0, 0}, {1, 1, 1, 0},  {2, 1, 0, 1}, {0, 1, -1, 0}};
  for (const auto& a : bad) {
    Devices dev;
    EXPECT_EQ(failure_of([&] { screen_mode(dev, a[0], a[1], a[2], a[3]); }), 5)
        << a[0] << "," << a[1] << "," << a[2] << "," << a[3];
    EXPECT_EQ(dev.screen.write_page, 0);
    EXPECT_EQ(dev.screen.mode, 0);
  }
}

TEST(Screen, ChangingModeClearsEveryPageButKeepingItDoesNot) {
  Devices dev;
  screen_put(dev, "text");
  // The mode stays 0 and only colour is switched off, so the text must survive. The later change
  // to mode 1 is what clears it.
  screen_mode(dev, 0, 0, 0, 0);
  EXPECT_EQ(row_text(dev, 1), padded("text"));
  EXPECT_FALSE(dev.screen.colour_on);
  screen_mode(dev, 1, 1, 0, 0);
  EXPECT_EQ(row_text(dev, 1), padded(""));
  expect_cursor(dev, {1, 1});
}

TEST(Screen, EveryVisibleChangeBumpsTheChangeCounter) {
  Devices dev;
  // These run in order on one screen, so each has to alter what the one before left: the locate,
  // for example, moves away from row 1, column 2, where the x left the cursor.
  const std::function<void()> changes[] = {
      [&] { screen_put(dev, "x"); },         [&] { screen_locate(dev, 2, 2); },
      [&] { screen_cursor(dev, false); },    [&] { screen_clear(dev); },
      [&] { screen_mode(dev, 0, 1, 0, 1); },
  };
  for (const auto& change : changes) {
    uint64_t before = dev.screen.changes;
    change();
    EXPECT_NE(dev.screen.changes, before);
  }
}

// ---- Cells, row ranges and shifts (ANSI mode draws through these) ----------

TEST(Screen, WritingCellsDrawsEveryCodeAndNeitherMovesNorScrolls) {
  Devices dev;
  number_rows(dev);
  screen_locate(dev, 3, 3);
  screen_colour(dev, 14, 1);
  // Carriage return, line feed and bell are drawn here as characters in columns 78 to 80. The Z
  // would fall in column 81 and is dropped, neither wrapped nor scrolled.
  screen_write_cells(dev, 24, 78, std::string("\x0d\x0a\x07Z", 4));
  EXPECT_EQ(row_text(dev, 24), padded("row 24").substr(0, 77) + "\x0d\x0a\x07");
  EXPECT_EQ(row_text(dev, 1), padded("row 1"));  // nothing scrolled
  expect_cursor(dev, {3, 3});
  const Cell& c = screen_row(dev.screen, 0, 24)[78];
  EXPECT_EQ(c.fg, 14);
  EXPECT_EQ(c.bg, 1);
  EXPECT_EQ(failure_of([&] { screen_write_cells(dev, 25, 81, "x"); }), fail::kIllegalCall);
}

TEST(Screen, ScrollingARangeMovesOnlyItsRows) {
  struct Case {
    int top, bottom, n;
    std::vector<int> rows;  // what rows 1-6 hold afterwards (0: blank)
  };
  // A positive n moves the rows up and a negative one down. With 2 to 4 by 1, rows 2 and 3 receive
  // 3 and 4 and row 4 goes blank. An n larger than the range, such as 9, blanks it all, and 0
  // changes nothing.
  const std::vector<Case> cases = {
      {1, 24, 1, {2, 3, 4, 5, 6, 7}}, {2, 4, 1, {1, 3, 4, 0, 5, 6}}, {2, 4, -1, {1, 0, 2, 3, 5, 6}},
      {2, 4, 2, {1, 4, 0, 0, 5, 6}},  {2, 4, 9, {1, 0, 0, 0, 5, 6}}, {2, 4, -9, {1, 0, 0, 0, 5, 6}},
      {3, 3, 1, {1, 2, 0, 4, 5, 6}},  {1, 6, 0, {1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    Devices dev;
    number_rows(dev);
    screen_locate(dev, 10, 10);
    screen_scroll(dev, c.top, c.bottom, c.n);
    for (int r = 1; r <= 6; ++r) {
      int want = c.rows[static_cast<size_t>(r - 1)];
      EXPECT_EQ(row_text(dev, r), want ? padded("row " + std::to_string(want)) : padded(""))
          << c.top << "-" << c.bottom << " by " << c.n << ", row " << r;
    }
    EXPECT_EQ(row_text(dev, 25), padded("row 25"));
    expect_cursor(dev, {10, 10});
  }
  Devices dev;
  // Row 25 cannot be part of a range, and the top may not lie below the bottom.
  EXPECT_EQ(failure_of([&] { screen_scroll(dev, 1, 25, 1); }), fail::kIllegalCall);
  EXPECT_EQ(failure_of([&] { screen_scroll(dev, 5, 4, 1); }), fail::kIllegalCall);
}

TEST(Screen, ScrolledInRowsTakeTheCurrentColours) {
  Devices dev;
  screen_colour(dev, 7, 4);
  screen_scroll(dev, 1, 24, -1);
  EXPECT_EQ(screen_row(dev.screen, 0, 1)[0].bg, 4);
  // This is the old first row moved down, so it keeps the colours it had.
  EXPECT_EQ(screen_row(dev.screen, 0, 2)[0].bg, 0);
}

TEST(Screen, ShiftingCellsInsertsAndDeletesWithinTheRow) {
  struct Case {
    int col, n;
    std::string row;  // columns 1-10
    int z;            // where the Z of column 80 went, 0: off the row
  };
  // A positive n inserts blanks at col and pushes the row's end off; a negative one deletes from
  // col and pulls the rest left. Deleting 2 at column 3 removes c and d and brings the Z from 80
  // to 78, while deleting at column 80 removes the Z itself.
  const std::vector<Case> cases = {
      {3, 2, "ab  cdefgh", 0}, {3, -2, "abefgh", 78},   {1, 80, "", 0},
      {1, -80, "", 0},         {80, 5, "abcdefgh", 0},  {9, -3, "abcdefgh", 77},
      {3, 0, "abcdefgh", 80},  {80, -1, "abcdefgh", 0},
  };
  for (const Case& c : cases) {
    Devices dev;
    screen_put(dev, "abcdefgh");
    screen_locate(dev, 1, 80);
    screen_put(dev, "Z");
    // The Z in column 80 wrapped the cursor to row 2, column 1. A different place is set here so
    // that any move by the shift is noticed.
    screen_locate(dev, 2, 2);
    screen_shift_cells(dev, 1, c.col, c.n);
    std::string want = padded(c.row);
    if (c.z) want[static_cast<size_t>(c.z - 1)] = 'Z';
    EXPECT_EQ(row_text(dev, 1), want) << c.col << " by " << c.n;
    EXPECT_EQ(row_text(dev, 2), padded(""));
    expect_cursor(dev, {2, 2});
  }
}

}  // namespace
}  // namespace qv
