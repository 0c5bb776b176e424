#include "devices/host/presenter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "devices/devices.h"
#include "devices/scroll_back.h"

namespace qv {
namespace {

// The presenter on a pty: what it writes shows up on the master side, so a
// test sees when it draws and when it keeps still. What the drawing looks
// like is the business of the test card in tmux (tests/e2e).
class PresenterOnPty : public testing::Test {
 protected:
  void SetUp() override {
    setenv("TERM", "xterm-256color", 1);
    unsetenv("LINES");
    unsetenv("COLUMNS");
    winsize ws{25, 80, 0, 0};
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &ws), 0);
    fcntl(master_, F_SETFL, O_NONBLOCK);
    presenter_ = new Presenter(slave_, slave_);
  }
  void TearDown() override {
    delete presenter_;
    close(master_);
    close(slave_);
  }
  std::string output() {
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = read(master_, buf, sizeof buf)) > 0;)
      out.append(buf, static_cast<size_t>(n));
    return out;
  }
  void resize(unsigned short rows, unsigned short cols) {
    winsize ws{rows, cols, 0, 0};
    ioctl(master_, TIOCSWINSZ, &ws);
    presenter_->resized();
  }

  int master_ = -1, slave_ = -1;
  Presenter* presenter_ = nullptr;
  Devices dev;
};

constexpr int64_t kStart = 5'000'000;

TEST_F(PresenterOnPty, CoalescesChangesIntoOneFramePerInterval) {
  EXPECT_EQ(presenter_->update(dev.screen, kStart), -1);  // the first frame goes out at once
  EXPECT_NE(output(), "");
  EXPECT_EQ(presenter_->update(dev.screen, kStart + 1), -1) << "nothing changed";
  EXPECT_EQ(output(), "");

  screen_put(dev, "first");
  EXPECT_EQ(presenter_->update(dev.screen, kStart + 1000), kStart + Presenter::kFrameUs);
  screen_put(dev, " second");
  EXPECT_EQ(presenter_->update(dev.screen, kStart + 2000), kStart + Presenter::kFrameUs);
  EXPECT_EQ(output(), "") << "drew before the frame was due";

  EXPECT_EQ(presenter_->update(dev.screen, kStart + Presenter::kFrameUs), -1);
  std::string frame = output();
  EXPECT_NE(frame.find("first"), std::string::npos);
  EXPECT_NE(frame.find("second"), std::string::npos);
  EXPECT_FALSE(presenter_->pending(dev.screen));
}

TEST_F(PresenterOnPty, DrawNowDrawsOnlyWhatIsPendingAndOnlyWhatChanged) {
  screen_put(dev, "unchanged text");
  presenter_->draw_now(dev.screen);
  EXPECT_NE(output().find("unchanged text"), std::string::npos);
  presenter_->draw_now(dev.screen);
  EXPECT_EQ(output(), "");

  screen_locate(dev, 10, 1);
  screen_put(dev, "new");
  presenter_->draw_now(dev.screen);
  std::string frame = output();
  EXPECT_NE(frame.find("new"), std::string::npos);
  EXPECT_EQ(frame.find("unchanged"), std::string::npos) << "redrew a row that did not change";
}

TEST_F(PresenterOnPty, SmallTerminalShowsAMessageOnceAndRedrawsWhenLargeAgain) {
  screen_put(dev, "model text");
  presenter_->draw_now(dev.screen);
  output();

  resize(20, 60);
  EXPECT_TRUE(presenter_->pending(dev.screen));
  presenter_->draw_now(dev.screen);
  EXPECT_NE(output().find("needs a terminal of at least 80 x 25"), std::string::npos);
  // Changes to the model draw nothing while the message stands, and nothing
  // asks to be called again: an idle program stays idle.
  screen_put(dev, "more");
  EXPECT_EQ(presenter_->update(dev.screen, kStart), -1);
  EXPECT_EQ(presenter_->update(dev.screen, kStart + Presenter::kFrameUs * 2), -1);
  EXPECT_EQ(output(), "");

  resize(25, 80);
  presenter_->draw_now(dev.screen);
  EXPECT_NE(output().find("model textmore"), std::string::npos) << "no full redraw";
}

// A stop the program could not catch (SIGSTOP), and a shell that put the
// terminal back in line mode meanwhile: on continuing, the modes come back
// and the whole screen is drawn again.
TEST_F(PresenterOnPty, AfterAStopTheModesComeBackAndEverythingIsRedrawn) {
  screen_put(dev, "kept");
  presenter_->draw_now(dev.screen);
  output();
  termios shell{};
  ASSERT_EQ(tcgetattr(slave_, &shell), 0);
  shell.c_lflag |= ECHO | ICANON | ISIG;
  shell.c_iflag |= ICRNL;
  ASSERT_EQ(tcsetattr(slave_, TCSANOW, &shell), 0);
  presenter_->continued();
  termios now{};
  ASSERT_EQ(tcgetattr(slave_, &now), 0);
  EXPECT_EQ(now.c_lflag & (ECHO | ICANON | ISIG), 0u);
  EXPECT_EQ(now.c_iflag & ICRNL, 0u);
  EXPECT_TRUE(presenter_->pending(dev.screen));
  presenter_->draw_now(dev.screen);
  EXPECT_NE(output().find("kept"), std::string::npos) << "unchanged cells are drawn again";
}

TEST_F(PresenterOnPty, BellsBetweenTwoFramesRingOnceWithTheFrame) {
  presenter_->draw_now(dev.screen);
  output();
  for (int i = 0; i < 50; ++i) presenter_->bell();
  EXPECT_EQ(output(), "") << "nothing goes out before the frame";
  EXPECT_TRUE(presenter_->pending(dev.screen));
  screen_put(dev, "text");
  presenter_->draw_now(dev.screen);
  std::string frame = output();
  EXPECT_EQ(std::count(frame.begin(), frame.end(), '\a'), 1) << frame;
  EXPECT_NE(frame.find("text"), std::string::npos);
  presenter_->bell();  // with nothing else to draw, the bell alone
  EXPECT_EQ(presenter_->update(dev.screen, kStart + 10 * Presenter::kFrameUs), -1);
  EXPECT_EQ(output(), "\a");
  EXPECT_FALSE(presenter_->pending(dev.screen));
}

// The review is drawn in place of the page: its rows go out, the page's
// do not, and written behind it the page shows again, as it now stands, once
// the review ends.
TEST_F(PresenterOnPty, TheReviewIsDrawnInPlaceOfThePageUntilItEnds) {
  for (int n = 1; n <= 30; ++n) screen_put(dev, "kept row " + std::to_string(n) + "\r");
  presenter_->draw_now(dev.screen);
  output();
  ReviewView view;
  view.top = 0;
  view.status = text_row("status of the review", Cell{});
  screen_show_review(dev, view);
  presenter_->draw_now(dev.screen);
  std::string frame = output();
  EXPECT_NE(frame.find("kept row 1"), std::string::npos);
  EXPECT_NE(frame.find("status of the review"), std::string::npos);
  EXPECT_EQ(frame.find("kept row 30"), std::string::npos) << "the page showed through";

  screen_put(dev, "written behind");
  presenter_->draw_now(dev.screen);
  EXPECT_EQ(output().find("written behind"), std::string::npos);
  screen_end_review(dev);
  presenter_->draw_now(dev.screen);
  frame = output();
  EXPECT_NE(frame.find("written behind"), std::string::npos);
  EXPECT_NE(frame.find("kept row 30"), std::string::npos);
}

TEST(Presenter, RefusesATerminalThatCannotPlaceTheCursor) {
  setenv("TERM", "dumb", 1);
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  EXPECT_THROW(Presenter(slave, slave), std::runtime_error);
  close(master);
  close(slave);
}

}  // namespace
}  // namespace qv
