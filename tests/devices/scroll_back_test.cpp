/*
 * Writes text to an in-memory screen and checks which rows survive after they scroll off, and how
 * they are read back. Kept rows and the 24 rows still on the screen form one numbered document:
 * the kept total counts rows that have gone, a ring holds the latest of them, and the document
 * ends 24 past that total. The tests drive this through ordinary screen output, then read it by
 * row number, by text search and through a review view laid over the screen. Packing is also
 * checked directly, each processor-specific way against the plain one.
 */
#include "devices/scroll_back.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "devices/devices.h"
#include "support/program_rig.h"

namespace qv {
namespace {

using test::ProgramRig;

std::string text_of(const ScreenRow& row) { return ProgramRig::row_text(row); }

class ScrollBackTest : public ::testing::Test {
 protected:
  // Lines from row 1 on: "line n" becomes document row n - 1, on the screen
  // and, once 23 more have followed it, kept.
  void lines(int first, int last) {
    // The carriage return ends the row, so from a fresh screen 23 lines fill rows 1-23 and leave
    // the cursor on row 24. From then on each line scrolls one row off: after n lines, n - 23 are
    // kept.
    for (int n = first; n <= last; ++n) screen_put(dev, "line " + std::to_string(n) + "\r");
  }
  std::string doc(int64_t n) const { return text_of(document_row(dev.screen, n)); }
  const ScreenModel& m() const { return dev.screen; }

  Devices dev;
};

TEST_F(ScrollBackTest, RowsScrolledOffTheTopAreKeptWithTheirColours) {
  screen_locate(dev, 1, 1);
  // Adding 16 to the foreground sets blinking. The kept cell holds it apart from the colour, as
  // foreground 14 with a blink of 1.
  screen_colour(dev, 14 + 16, 4);  // bright yellow, blinking, on red
  screen_put(dev, "A");
  screen_colour(dev, 7, 0);
  screen_put(dev, "b\x0f");
  screen_locate(dev, 24, 1);
  screen_put(dev, "\r");

  ASSERT_EQ(m().kept.total, 1);
  ScreenRow kept = document_row(m(), 0);
  EXPECT_EQ(kept[0], (Cell{'A', 14, 4, 1}));
  EXPECT_EQ(kept[1], (Cell{'b', 7, 0, 0}));
  EXPECT_EQ(kept[2], (Cell{0x0f, 7, 0, 0}));
  EXPECT_EQ(kept[79], (Cell{' ', 7, 0, 0}));
  // Below the kept row the document goes on with rows 1-24 as they stand.
  EXPECT_EQ(document_first(m()), 0);
  EXPECT_EQ(document_end(m()), 25);
  EXPECT_EQ(document_row(m(), 1), screen_row(m(), 0, 1));
  EXPECT_EQ(document_row(m(), 24), screen_row(m(), 0, 24));
}

// Every cell value a row can hold, through every way of packing the
// processor has, comes back as it went in.
TEST(ScrollBackPacking, EveryWayPacksEveryCellAsThePlainWayDoes) {
  // A fixed seed gives the same rows on each run, so a failing row can be reproduced.
  std::mt19937 rng(22);
  std::vector<ScreenRow> rows(200);
  for (size_t r = 0; r < rows.size(); ++r)
    for (int c = 0; c < kScreenCols; ++c) {
      uint32_t bits = rng();
      // The first four rows count through the characters, since 4 * 80 = 320 cells cover all 256
      // codes; row 3, column 15 holds 255. Chance alone might miss one. The other fields take
      // separate bits: foreground 0-15, background 0-7, blink 0-1.
      rows[r][c] = Cell{static_cast<uint8_t>(r < 4 ? (r * 80 + c) & 0xFF : bits & 0xFF),
                        static_cast<uint8_t>(bits >> 8 & 15), static_cast<uint8_t>(bits >> 12 & 7),
                        static_cast<uint8_t>(bits >> 15 & 1)};
    }
  ASSERT_TRUE(pack_way_available(PackWay::Plain));
  for (PackWay way : {PackWay::Sse2, PackWay::Avx2}) {
    if (!pack_way_available(way)) continue;
    SCOPED_TRACE(static_cast<int>(way));
    for (const ScreenRow& row : rows) {
      KeptRow plain{}, packed{};
      pack_row(row, plain, PackWay::Plain);
      pack_row(row, packed, way);
      ASSERT_EQ(packed, plain);
    }
  }
  // Equal packing would not show a loss common to all the ways, so the rows also go through the
  // ring and are compared after unpacking.
  Devices dev;
  for (const ScreenRow& row : rows) scroll_back_keep(dev.screen.kept, row);
  for (size_t r = 0; r < rows.size(); ++r)
    ASSERT_EQ(document_row(dev.screen, static_cast<int64_t>(r)), rows[r]) << "row " << r;
}

TEST_F(ScrollBackTest, EveryWayOfTakingANewRowOnRow24KeepsTheTopRow) {
  // At row 24, column 80 each of these carries the cursor beyond the last cell, so the screen has
  // to scroll once.
  const char* const ways[] = {"\r", "\n", "\x1c", "\t", "x"};
  for (const char* way : ways) {
    SCOPED_TRACE(way);
    Devices d;
    screen_put(d, "top");
    screen_locate(d, 24, 80);
    screen_put(d, way);
    ASSERT_EQ(d.screen.kept.total, 1);
    EXPECT_EQ(text_of(document_row(d.screen, 0)), "top");
  }
}

TEST_F(ScrollBackTest, ClearsAndHiddenPagesKeepNothing) {
  // From row 24 each of the three lines scrolls once, so three rows are kept before the clears.
  screen_locate(dev, 24, 1);
  lines(1, 3);
  screen_clear(dev);
  screen_put(dev, "\x0c");
  EXPECT_EQ(m().kept.total, 3);
  // A page written out of sight scrolls without anything being kept.
  screen_mode(dev, 0, 1, 1, 0);
  screen_locate(dev, 24, 1);
  lines(4, 10);
  EXPECT_EQ(m().kept.total, 3);
  // Page 1, hidden until now, becomes the visible page, so the same kind of write counts again: 3
  // + 1 = 4.
  screen_mode(dev, 0, 1, 1, 1);
  lines(11, 11);
  EXPECT_EQ(m().kept.total, 4);
}

TEST_F(ScrollBackTest, TheRingDropsTheOldestPastItsLimitAndStaysBounded) {
  const int64_t over = 7;
  lines(1, static_cast<int>(kReviewRows + over + 23));
  EXPECT_EQ(m().kept.total, static_cast<int64_t>(kReviewRows + over));
  EXPECT_EQ(m().kept.rows.size(), kReviewRows);
  // Capacity is checked as well as size, because a vector growing by doubling could reserve far
  // more than the limit.
  EXPECT_EQ(m().kept.rows.capacity(), kReviewRows);
  EXPECT_EQ(sizeof(KeptRow) * kReviewRows, 1'600'000u);
  EXPECT_EQ(document_first(m()), over);
  EXPECT_EQ(doc(over), "line 8");
  EXPECT_EQ(doc(over + 1), "line 9");
  EXPECT_EQ(doc(m().kept.total - 1), "line " + std::to_string(m().kept.total));
  EXPECT_EQ(document_end(m()) - document_first(m()), static_cast<int64_t>(kReviewRows + 24));
  EXPECT_EQ(document_clamp(m(), 0), over);
}

TEST_F(ScrollBackTest, ARowKeepsItsNumberWhileMoreScrollOff) {
  lines(1, 30);
  // Row 24 is empty (the cursor's); the last line is on row 23.
  const int64_t shown_last = document_end(m()) - 2;
  EXPECT_EQ(doc(shown_last), "line 30");
  lines(31, 40);
  EXPECT_EQ(doc(shown_last), "line 30");
  EXPECT_EQ(doc(shown_last + 10), "line 40");
}

TEST_F(ScrollBackTest, NothingIsKeptWithALimitOfNone) {
  dev.screen.kept.limit = 0;
  lines(1, 50);
  EXPECT_EQ(m().kept.total, 0);
  EXPECT_TRUE(m().kept.rows.empty());
  EXPECT_EQ(document_first(m()), 0);
  EXPECT_EQ(document_end(m()), 24);
}

TEST_F(ScrollBackTest, FindLooksEitherWayFromARowInAnyCaseAndStopsAtTheEnds) {
  lines(1, 60);  // rows 0-59, and row 60 blank (the cursor's, row 24)
  // The table below holds a bare pointer into this string, so it has to outlive the loop.
  const std::string longer_than_a_row(81, 'x');
  struct Case {
    const char* text;
    int64_t from;
    bool backward;
    int64_t found;
  };
  const Case cases[] = {
      {"line 42", 0, false, 41},
      {"LINE 42", 0, false, 41},
      {"Line 4", 0, false, 3},
      {"line 4", 4, false, 39},
      {"line 4", 38, true, 3},
      {"line 4", 100, true, 48},
      {"line 4", -50, false, 3},
      {"line 60", 0, false, 59},
      {"line 61", 0, false, -1},
      {"line 5", 3, true, -1},
      {"", 0, false, -1},
      {"ine 1", 60, true, 18},
      {longer_than_a_row.c_str(), 0, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " from " + std::to_string(c.from));
    EXPECT_EQ(document_find(m(), c.text, c.from, c.backward), c.found);
  }
}

TEST_F(ScrollBackTest, TheReviewShowsItsRowsFromTheTopWithTheMarkedRowsReversed) {
  screen_colour(dev, 2, 1);
  lines(1, 40);  // lines 1-17 kept, 18-40 on the screen, row 24 blank
  ReviewView view;
  view.top = 3;
  view.mark = "LINE 1";
  Cell pen{' ', 0, 7, 0};
  view.status = text_row(" status", pen);
  screen_show_review(dev, view);

  EXPECT_EQ(text_of(review_row(m(), 1)), "line 4");
  EXPECT_EQ(text_of(review_row(m(), 24)), "line 27");
  EXPECT_EQ(text_of(review_row(m(), 25)), " status");
  EXPECT_EQ(review_row(m(), 25)[0], (Cell{' ', 0, 7, 0}));
  // Rows holding the mark have their colours swapped; the others keep theirs.
  EXPECT_EQ(review_row(m(), 1)[0], (Cell{'l', 2, 1, 0}));
  EXPECT_EQ(review_row(m(), 7)[0], (Cell{'l', 1, 2, 0})) << text_of(review_row(m(), 7));
  // The pages are untouched, and a top past either end is kept within them.
  EXPECT_EQ(screen_char_at(dev, 1, 6), '1');
  view.mark.clear();
  view.top = 1000;
  screen_show_review(dev, view);
  EXPECT_EQ(m().review.top, document_last_top(m()));
  EXPECT_EQ(review_row(m(), 1), screen_row(m(), 0, 1));
  view.top = -5;
  screen_show_review(dev, view);
  EXPECT_EQ(text_of(review_row(m(), 1)), "line 1");
}

TEST_F(ScrollBackTest, AViewWhoseTopHasBeenDroppedShowsTheOldestLeft) {
  dev.screen.kept.limit = 10;
  lines(1, 5);
  ReviewView view;
  view.top = 0;
  screen_show_review(dev, view);
  // The view is not shown again after its top row is dropped, so the rows must be worked out from
  // the ring as it now stands.
  lines(6, 60);  // 37 kept, of which the ring holds the last 10
  EXPECT_EQ(document_first(m()), 27);
  EXPECT_EQ(text_of(review_row(m(), 1)), "line 28");
}

TEST_F(ScrollBackTest, ShowingAndEndingTheReviewAreChangesToDraw) {
  uint64_t changes = m().changes;
  screen_show_review(dev, ReviewView{});
  ASSERT_TRUE(screen_review_shown(dev));
  EXPECT_GT(m().changes, changes);
  // The count is taken afresh so that ending the review has to raise it by itself.
  changes = m().changes;
  screen_end_review(dev);
  EXPECT_FALSE(screen_review_shown(dev));
  EXPECT_GT(m().changes, changes);
}

}  // namespace
}  // namespace qv
