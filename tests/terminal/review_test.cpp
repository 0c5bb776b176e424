#include "terminal/review.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/channels.h"
#include "devices/scan_codes.h"
#include "devices/scroll_back.h"
#include "session/channels.h"
#include "support/program_rig.h"
#include "terminal/ansi_mode.h"

namespace qv {
namespace {

const std::string kMoveKeys = "PgUp PgDn \x18 \x19 Home End  F=find B=find back  Esc=end";

std::string numbered(int first, int last) {
  std::string text;
  for (int n = first; n <= last; ++n) text += "line " + std::to_string(n) + "\r\n";
  return text;
}

// Row 25 while the review stands still: where it stands on the left, the
// keys on the right.
std::string status(const std::string& where) {
  return cp437_to_utf8(where + std::string(80 - where.size() - kMoveKeys.size() - 1, ' ') +
                       kMoveKeys);
}

class Review : public ::testing::Test, public test::ProgramRig {
 protected:
  // Nothing kept from start-up: "line n" becomes document row n - 1.
  void SetUp() override {
    start_terminal();
    dev.screen.kept = ScrollBack{};
    clear_screen_at(1, 1);
  }
  void receive(const std::string& text) {
    com1.deliver(text);
    settle(go(Step::LoopTop));
  }
  void key(std::string_view typed) {
    keys.type(typed);
    settle(go(Step::LoopTop));
  }
  // Row r as the review shows it, as row() reads the screen.
  std::string shown(int r) const { return row_text(review_row(dev.screen, r)); }
  std::string shown_rows(int first, int last) const {
    std::string text;
    for (int r = first; r <= last; ++r) text += shown(r) + "\n";
    return text;
  }
  bool reversed(int r) const {
    Cell c = review_row(dev.screen, r)[0];
    return c.fg == 0 && c.bg == 7;
  }
};

TEST_F(Review, OpensOnTheScreenAsItStandsAndMovesThroughWhatScrolledOff) {
  receive(numbered(1, 200));  // 177 kept, 178-200 on rows 1-23
  press(scan::kAltB);
  ASSERT_TRUE(screen_review_shown(dev));
  EXPECT_EQ(shown_rows(1, 24), rows(1, 24));
  EXPECT_EQ(shown(25), status(" REVIEW 178-201/201"));
  EXPECT_EQ(review_row(dev.screen, 25)[1], (Cell{'R', 0, 7, 0}));  // the status colours
  EXPECT_EQ(dev.screen.review.cursor_col, 0);

  struct Step {
    int scan;
    const char* first;  // row 1 after the key
    const char* where;
  };
  const Step steps[] = {
      {scan::kHome, "line 1", " REVIEW 1-24/201"},
      {scan::kPgUp, "line 1", " REVIEW 1-24/201"},
      {scan::kUp, "line 1", " REVIEW 1-24/201"},
      {scan::kPgDn, "line 25", " REVIEW 25-48/201"},
      {scan::kDown, "line 26", " REVIEW 26-49/201"},
      {scan::kUp, "line 25", " REVIEW 25-48/201"},
      {scan::kEnd, "line 178", " REVIEW 178-201/201"},
      {scan::kPgDn, "line 178", " REVIEW 178-201/201"},
      {scan::kPgUp, "line 154", " REVIEW 154-177/201"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.scan);
    press(step.scan);
    EXPECT_EQ(shown(1), step.first);
    EXPECT_EQ(shown(25), status(step.where));
  }
  EXPECT_EQ(shown(24), "line 177");
  // The screen behind it is as it was, and nothing went to the remote.
  EXPECT_EQ(row(1), "line 178");
  EXPECT_EQ(com1.sent(), "");
  EXPECT_EQ(sound.beeps(), 0);
}

// ANSI mode scrolls through the same screen services: what leaves the top of
// the screen is kept, what a scrolling region below row 1 moves is not.
TEST_F(Review, KeepsWhatAnsiModeScrollsOffTheTop) {
  ansi_enter(s);
  receive("\x1b[2J" + numbered(1, 30));
  EXPECT_EQ(dev.screen.kept.total, 7);
  receive("\x1b[5;20r\x1b[20;1H\r\n\r\n\x1b[r");
  EXPECT_EQ(dev.screen.kept.total, 7) << "a region's own scroll keeps nothing";
  press(scan::kAltB);
  press(scan::kHome);
  EXPECT_EQ(shown(1), "line 1");
  EXPECT_EQ(shown(7), "line 7");
}

TEST_F(Review, TheOldestGoFirstPastTheRingsLimit) {
  receive(numbered(1, static_cast<int>(kReviewRows) + 123));  // 100 more than the ring holds
  press(scan::kAltB);
  press(scan::kHome);
  EXPECT_EQ(shown(1), "line 101");
  EXPECT_EQ(shown(24), "line 124");
  EXPECT_EQ(shown(25), status(" REVIEW 1-24/10024"));
  EXPECT_EQ(dev.screen.kept.rows.size(), kReviewRows);
}

TEST_F(Review, FindsATextForwardAndBackAndMarksTheRowsThatHoldIt) {
  receive(numbered(1, 200));
  press(scan::kAltB);
  press(scan::kHome);
  key("f");
  EXPECT_EQ(shown(25), " Find:" + std::string(51, ' ') + "Enter=find  Esc=cancel");
  EXPECT_EQ(dev.screen.review.cursor_col, 8);
  key("LINE 4X\b2");
  EXPECT_EQ(shown(25).substr(0, 15), " Find: LINE 42 ");
  EXPECT_EQ(dev.screen.review.cursor_col, 15);
  press(scan::kEnd);  // keys that move do nothing while a text is typed
  EXPECT_EQ(shown(1), "line 1");
  EXPECT_EQ(sound.beeps(), 1);

  struct Search {
    const char* typed;
    const char* first;  // row 1 afterwards
    const char* where;  // the left of row 25
    int marked_row;     // a row shown reversed
  };
  const Search searches[] = {
      // Forward from the top of the view, in any case: a row out of view
      // comes to the top.
      {"\r", "line 42", " REVIEW 42-65/201", 1},
      // Enter alone looks for the last text again, from the row found.
      {"F\r", "line 42", " \"LINE 42\" not found", 1},
      // Back from the row found last: "line 19" is the first to hold "line 1".
      {"bline 1\r", "line 19", " REVIEW 19-42/201", 1},
      {"b\r", "line 18", " REVIEW 18-41/201", 1},
      // A row found in view leaves the view where it is.
      {"fline 3\r", "line 18", " REVIEW 18-41/201", 13},
  };
  for (const Search& search : searches) {
    SCOPED_TRACE(search.typed);
    key(search.typed);
    EXPECT_EQ(shown(1), search.first);
    EXPECT_EQ(shown(25), status(search.where));
    EXPECT_TRUE(reversed(search.marked_row)) << shown(search.marked_row);
  }
  EXPECT_EQ(sound.beeps(), 2);  // the key while typing, and "not found"
  // Every row shown that holds the last text is marked, and only those.
  press(scan::kHome);
  for (int r = 1; r <= 24; ++r) EXPECT_EQ(reversed(r), r == 3) << shown(r);

  // Escape drops a text being typed and leaves the review as it is.
  key("fzz\x1b");
  EXPECT_TRUE(screen_review_shown(dev));
  EXPECT_EQ(shown(25), status(" REVIEW 1-24/201"));
  EXPECT_EQ(com1.sent(), "");
}

TEST_F(Review, TextReceivedMeanwhileGoesOnBehindItAndShowsOnLeaving) {
  s.capture.active = true;
  s.capture.file_name = "CAP.TXT";
  resume_capture(s);
  receive(numbered(1, 200));
  press(scan::kAltB);
  press(scan::kHome);
  receive(numbered(201, 210));
  EXPECT_EQ(shown(1), "line 1") << "the review stays where it was";
  EXPECT_EQ(shown(25), status(" REVIEW 1-24/211"));
  EXPECT_EQ(row(23), "line 210");  // the screen behind it went on
  key("\x1b");
  EXPECT_FALSE(screen_review_shown(dev));
  EXPECT_EQ(row(23), "line 210");
  EXPECT_EQ(row(1), "line 188");
  // The capture took all of it, the keys of the review none.
  file_close(dev, kCaptureChannel);
  std::string captured = disk.get("CAP.TXT");
  EXPECT_EQ(captured, numbered(1, 210) + "\x1a");
  EXPECT_EQ(com1.sent(), "");
}

TEST_F(Review, AltBLeavesItTooAndOtherKeysOnlyBeep) {
  receive(numbered(1, 40));
  press(scan::kAltB);
  press(scan::kPgUp);
  key("x");
  press(scan::kAltX);
  press(scan::kF1);
  EXPECT_TRUE(screen_review_shown(dev));
  EXPECT_EQ(sound.beeps(), 3);
  EXPECT_EQ(com1.sent(), "");
  press(scan::kAltB);
  EXPECT_FALSE(screen_review_shown(dev));
  // Opened again, it starts from the screen.
  press(scan::kAltB);
  EXPECT_EQ(shown(1), row(1));
}

// A transmission reads the keys while it runs: shown the review, it hands
// every one to the review between its blocks, its own Alt-T included, and
// goes on to its end.
TEST_F(Review, KeysReadByATransmissionAreTheReviews) {
  std::string file;
  for (int n = 100; n < 260; ++n) file += "sent " + std::to_string(n) + "\r\n";  // 13 blocks
  disk.put("F.TXT", file);
  receive(numbered(1, 100));
  com1.set_send_time_us(20'000);  // 128 bytes take about 47 ticks
  const double t = clock.ticks();
  keys.extended(scan::kAltT).type("f.txt\r");
  const int later[] = {scan::kAltB, scan::kHome, scan::kPgDn, scan::kAltT, scan::kDown};
  for (size_t k = 0; k < std::size(later); ++k) keys.at_tick(t + 20 + 50.0 * k).extended(later[k]);
  // Typed at once, during one block, they are all served before the next.
  keys.at_tick(t + 280).type("fsent 1\r").extended(scan::kPgUp);
  struct Sent {
    double tick;
    int64_t top;  // where the review stood as the block went
  };
  std::vector<Sent> blocks;
  com1.on_send([&](std::string_view) { blocks.push_back({clock.ticks(), dev.screen.review.top}); });
  settle(go(Step::LoopTop));
  EXPECT_FALSE(s.transmit.active);
  EXPECT_EQ(com1.sent(), file);
  EXPECT_NE(screen().find("===END OF FILE  B:F.TXT==="), std::string::npos) << screen();
  ASSERT_TRUE(screen_review_shown(dev));
  const int64_t found = document_find(dev.screen, "sent 100", 0, false);
  ASSERT_GT(found, 100);
  EXPECT_EQ(dev.screen.review.top, found - 24);
  // The first block sent once a whole block's time has passed since they
  // were typed went with all nine keys served.
  auto next = std::find_if(blocks.begin(), blocks.end(),
                           [&](const Sent& b) { return b.tick > t + 280 + 47; });
  ASSERT_NE(next, blocks.end());
  ASSERT_NE(next + 1, blocks.end()) << "the file ended too soon to tell";
  EXPECT_EQ(next->top, found - 24);
}

TEST_F(Review, AQuestionFromTheRemoteEndsTheReviewSoThatItIsSeen) {
  receive(numbered(1, 40));
  press(scan::kAltB);
  press(scan::kHome);
  keys.at_tick(clock.ticks() + 5).type("answer\r");
  receive("\x1b[|");
  EXPECT_FALSE(screen_review_shown(dev));
  EXPECT_EQ(com1.sent(), "answer\r");
}

}  // namespace
}  // namespace qv
