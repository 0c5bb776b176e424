/*
 * Runs the communications parameters menu through simulated keys, screen, clock and serial port,
 * and checks what is shown against what the line settings and the port end up with. A test queues
 * Alt-P and its answer, then runs the program from the top of its loop until it settles. A choice
 * changes the settings, rebuilds the parameter string and reopens the port, and the tests compare
 * all three. The last tests call the settings summary directly, with strip pairs and parameter
 * strings that the menu does not itself produce.
 */
#include "dialing/comm_parameters_menu.h"

#include <gtest/gtest.h>

#include <string>

#include "session/line_settings.h"
#include "support/program_rig.h"

namespace qv {
namespace {

// The newline after the opening parenthesis stands for screen row 1, which is blank. The title is
// therefore on row 2, the parameters on row 4 and "Choose:" on row 13, the numbers used by the
// tests below.
const char* const kMenu = R"(
===COMMUNICATIONS PARAMETERS===

Present parameters: 300,E,7,1,

Echo-N Mesg-N Strip-N Pace-N

Options:
   1 -  300,E,7,1  (text)      2 -  300,N,8,1  (binary)
   3 - 1200,E,7,1  (text)      4 - 1200,N,8,1  (binary)
               F - reset params to defaults
               X - exit to terminal
Choose:












)";

// The summary shows ten characters of the parameter string after the port name: "1200,N,8,1" fits
// exactly, while "300,E,7,1," takes in the comma before "CS".
const char* const kAfterFour = R"(
===COMMUNICATIONS PARAMETERS===

Present parameters: 300,E,7,1,

Echo-N Mesg-N Strip-N Pace-N

Options:
   1 -  300,E,7,1  (text)      2 -  300,N,8,1  (binary)
   3 - 1200,E,7,1  (text)      4 - 1200,N,8,1  (binary)
               F - reset params to defaults
               X - exit to terminal
Choose:  4

New parameters are: 1200,N,8,1

Echo-N Mesg-N Strip-N Pace-N

===Proceed ...





 ^PrtSc=prnt  Alt- T=tran R=recv V=view D=dial E=echo M=mesg X=exit <Home>=Help
)";

class ParametersMenu : public ::testing::Test, public test::ProgramRig {
 protected:
  void SetUp() override { start_terminal(); }

  // Alt-P, then the keys, the first of them a little later so that the menu
  // can be seen waiting for it.
  Next choose(std::string_view keys_typed) {
    keys.extended(25);
    keys.at_tick(clock.ticks() + 10).type(keys_typed).now();
    // Runs while the program waits for a key. Keeping just the first screen catches the menu
    // before the answer is echoed; as it is never emptied, a second call in the same test leaves
    // the first menu here.
    clock.on_wait = [this] {
      if (menu.empty()) menu = screen();
    };
    Next next = settle(go(Step::LoopTop));
    // The handler is taken off so that later waits in the test do not run it.
    clock.on_wait = nullptr;
    return next;
  }

  std::string menu;
};

TEST_F(ParametersMenu, TheMenuAndKeyFourGoldenAndTheLineReopened) {
  // Starting the terminal may already have opened the port, so opens are counted from here.
  int opens = com1.opens();
  choose("4");
  EXPECT_EQ(menu, kMenu);
  EXPECT_EQ(screen(), kAfterFour);
  EXPECT_EQ(s.line.param_string, "COM1:1200,N,8,1,CS,DS");
  EXPECT_EQ(com1.opens(), opens + 1);
  EXPECT_EQ(com1.open_params().baud, 1200);
  EXPECT_EQ(com1.open_params().parity, 'N');
  EXPECT_EQ(com1.open_params().data_bits, 8);
  EXPECT_TRUE(line_is_open(dev));
  EXPECT_EQ(cursor_row(dev), 20);
  EXPECT_EQ(cursor_col(dev), 1);
}

// The parameters are shown reversed, the rest in the normal colours.
TEST_F(ParametersMenu, TheParametersShowReversed) {
  choose("x");
  // Foreground and background as one text, so a failure shows both. Columns 20 and 31 are the
  // neighbours of the ten reversed cells, 21-30, and catch a reversal that runs too wide.
  auto colours = [this](int col) {
    return std::to_string(cell(4, col).fg) + "/" + std::to_string(cell(4, col).bg);
  };
  EXPECT_EQ(cell(4, 21).ch, '3');
  EXPECT_EQ(cell(4, 30).ch, ',');
  EXPECT_EQ(colours(20), "7/0");
  EXPECT_EQ(colours(21), "0/7");
  EXPECT_EQ(colours(30), "0/7");
  EXPECT_EQ(colours(31), "7/0");
}

struct SetCase {
  const char* key;
  const char* shown;
  const char* baud;
  const char* parity;
  const char* data_bits;
};

// Echo, messages, the strip pairs and pacing stay as they were.
TEST_F(ParametersMenu, EachSetChangesOnlyTheFourParameters) {
  const SetCase cases[] = {{"1", "300,E,7,1,", "300", "E", "7"},
                           {"2", "300,N,8,1,", "300", "N", "8"},
                           {"3", "1200,E,7,1", "1200", "E", "7"},
                           {"4", "1200,N,8,1", "1200", "N", "8"}};
  for (const SetCase& c : cases) {
    SCOPED_TRACE(std::string("key ") + c.key);
    s.line.echo = true;
    s.line.strip_count = 1;
    s.line.strips[0] = StripPair{13, ""};
    s.line.pacing_option = "=P>";
    // Taken after the echo, strip and pacing changes, so these must come through the menu
    // unharmed. The four baud and format values are those left by the previous pass.
    LineSettings before = s.line;
    choose(c.key);
    // The strip pair's line moves the menu down one row.
    EXPECT_EQ(rows(14, 20), std::string("Choose:  ") + c.key +
                                "\n\nNew parameters are: " + c.shown +
                                "\n\nEcho-Y Mesg-N Strip-1 Pace-=P>\nStrip #1 - / 13/000/\n\n");
    EXPECT_EQ(s.line.baud, c.baud);
    EXPECT_EQ(s.line.parity, c.parity);
    EXPECT_EQ(s.line.data_bits, c.data_bits);
    EXPECT_EQ(s.line.stop_bits, "1");
    // Comparing the whole structure, with just the expected fields replaced, also catches a change
    // to a setting not named here.
    LineSettings expected = before;
    expected.baud = c.baud;
    expected.parity = c.parity;
    expected.data_bits = c.data_bits;
    expected.param_string =
        std::string("COM1:") + c.baud + "," + c.parity + "," + c.data_bits + ",1,CS,DS";
    EXPECT_EQ(s.line, expected);
    EXPECT_EQ(com1.open_params().baud, std::stol(c.baud));
  }
}

TEST_F(ParametersMenu, XAndLowerCaseXKeepThePresentParameters) {
  for (const char* key : {"X", "x"}) {
    SCOPED_TRACE(key);
    LineSettings before = s.line;
    int opens = com1.opens();
    choose(key);
    // Both cases of the key are echoed as a capital after one space, whereas a digit is echoed
    // after two.
    EXPECT_EQ(rows(13, 17),
              "Choose: X\n\n(Present parameters still in effect)\n===Proceed ...\n\n");
    EXPECT_EQ(s.line, before);
    EXPECT_EQ(com1.opens(), opens) << "the line is not reopened";
  }
}

TEST_F(ParametersMenu, FAndLowerCaseFResetToTheDefaults) {
  for (const char* key : {"F", "f"}) {
    SCOPED_TRACE(key);
    // Both the settings and the open port are moved off the defaults first; otherwise 300 and 'E'
    // afterwards would prove nothing. The second pass needs this again, because the first has
    // reset them.
    s.line.baud = "1200";
    s.line.parity = "O";
    s.line.echo = true;
    build_param_string(s);
    reopen_line(s);
    choose(key);
    EXPECT_EQ(rows(13, 19),
              "Choose: F\n\nParameters reset to:300,E,7,1,\n\nEcho-N Mesg-N Strip-N Pace-N\n\n"
              "===Proceed ...\n");
    EXPECT_EQ(s.line, s.work.line_default);
    EXPECT_EQ(com1.open_params().baud, 300);
    EXPECT_EQ(com1.open_params().parity, 'E');
  }
}

TEST_F(ParametersMenu, OtherKeysOnlyBeep) {
  int opens = com1.opens();
  // The keys are queued here rather than through choose(), which takes plain text and could not
  // include the extended key 59.
  keys.extended(25);
  keys.at_tick(clock.ticks() + 10)
      .type("5")
      .type("0")
      .extended(59)
      .type("q")
      .type(" ")
      .type("x")
      .now();
  clock.on_wait = [this] {
    if (menu.empty()) menu = screen();
  };
  settle(go(Step::LoopTop));
  EXPECT_EQ(menu, kMenu);
  // Five keys are refused with a beep each, the extended key counting as one; one further beep
  // belongs to the run itself.
  EXPECT_EQ(sound.beeps(), 1 + 5);
  EXPECT_EQ(row(13), "Choose: X") << "nothing was written for the other keys";
  EXPECT_EQ(com1.opens(), opens);
  EXPECT_EQ(com1.sent(), "") << "the function key's text is not sent";
}

// A port that has gone: the line stays closed and the session goes on; once
// the device is back, the menu opens it again.
TEST_F(ParametersMenu, ALineThatDoesNotOpenStaysClosedUntilItIsBack) {
  com1.set_open_failure(68);
  keys.extended(25).type("2");
  Next next = settle(go(Step::LoopTop));
  EXPECT_EQ(next.step, Step::Idle);
  EXPECT_NE(screen().find("<<LINE NOT OPEN>>"), std::string::npos);
  EXPECT_FALSE(line_is_open(dev));
  // With the line closed, a typed character must neither reach the port nor stop the session.
  keys.type("a");
  settle(go(Step::LoopTop));
  EXPECT_EQ(com1.sent(), "");
  com1.set_open_failure(0);
  keys.extended(25).type("2");
  next = settle(go(Step::LoopTop));
  EXPECT_EQ(next.step, Step::Idle);
  EXPECT_TRUE(line_is_open(dev));
}

// ---- The summary ----------------------------------------------------------------

TEST_F(ParametersMenu, StripPairsShowAsCodesInThreeColumns) {
  s.line.strip_count = 3;
  // An empty replacement shows as 000, while a real one is padded with blanks: '*' is 42 and shows
  // as " 42".
  s.line.strips = {StripPair{13, ""}, StripPair{10, ""}, StripPair{7, "*"}};
  s.line.messages = true;
  s.line.pacing_option = "=P:";
  screen_clear(dev);
  show_line_settings(s);
  EXPECT_EQ(rows(1, 7),
            "300,E,7,1,\n\nEcho-N Mesg-Y Strip-3 Pace-=P:\nStrip #1 - / 13/000/\n"
            "Strip #2 - / 10/000/\nStrip #3 - /  7/ 42/\n\n");
  EXPECT_EQ(cursor_row(dev), 8);

  // The third pair stays in place but lies beyond the count, so it must not be listed. Codes above
  // 127 have to print as 200 and 255 even where char is signed and would make them negative.
  s.line.strip_count = 2;
  s.line.strips = {StripPair{0, std::string(1, '\xc8')}, StripPair{static_cast<char>(255), ""},
                   StripPair{7, "*"}};
  screen_clear(dev);
  show_line_settings(s);
  EXPECT_EQ(rows(3, 6),
            "Echo-N Mesg-Y Strip-2 Pace-=P:\nStrip #1 - /  0/200/\n"
            "Strip #2 - /255/000/\n\n");
}

// A port named by its device path: the parameters after the name are shown,
// not the tail of the path.
TEST_F(ParametersMenu, TheParametersOfAPortNamedByItsPathShowAfterTheName) {
  // This name takes 13 characters where "COM1:" takes 5. Ten characters from the fixed place after
  // five would read "ttyUSB0:30".
  s.work.comm_port = "/dev/ttyUSB0:";
  build_param_string(s);
  screen_clear(dev);
  show_line_settings(s);
  EXPECT_EQ(row(1), "300,E,7,1,");
}

TEST_F(ParametersMenu, AShortParameterStringShowsWhatThereIs) {
  // With fewer than ten characters after the colon, what there is appears and nothing is filled
  // in; an empty string, without even a colon, gives an empty row.
  const char* const cases[][2] = {
      {"COM1:", ""}, {"COM1:300", "300"}, {"COM2:1200,N,8,1", "1200,N,8,1"}, {"", ""}};
  for (const auto& c : cases) {
    s.line.param_string = c[0];
    screen_clear(dev);
    show_line_settings(s);
    EXPECT_EQ(row(1), c[1]) << c[0];
    // The next part of the summary keeps its row even when the first row is empty.
    EXPECT_EQ(row(3), "Echo-N Mesg-N Strip-N Pace-N");
  }
}

}  // namespace
}  // namespace qv
