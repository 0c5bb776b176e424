/*
 * Scripts keys for given clock ticks, moves a virtual clock and takes the keys back. A key can be
 * taken once the clock has reached its tick; an empty string means that none is due.
 */
#include "support/scripted_keyboard.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

TEST(ScriptedKeyboard, KeysComeInOrderAndOnlyWhenDue) {
  VirtualClock clock;
  ScriptedKeyboard keys(clock);
  keys.at_tick(100).type("Y");
  keys.now().type("A").extended(59);
  EXPECT_EQ(keys.take_key(), "A");
  // An extended key arrives as a zero byte and its code, so the length is given to keep the zero
  // from ending the string.
  EXPECT_EQ(keys.take_key(), std::string("\0\x3b", 2));
  EXPECT_EQ(keys.take_key(), "");  // "Y" is not due before tick 100
  EXPECT_EQ(keys.pending(), 1u);
  clock.advance_ticks(100);
  EXPECT_EQ(keys.take_key(), "Y");
  EXPECT_EQ(keys.take_key(), "");
  EXPECT_EQ(keys.taken(), 3);
}

TEST(ScriptedKeyboard, KeysScriptedOutOfOrderStillComeByTime) {
  VirtualClock clock;
  ScriptedKeyboard keys(clock);
  // Keys for the same tick keep their scripting order, so B comes before C.
  keys.at_tick(50).type("B").at_tick(10).type("A").at_tick(50).type("C");
  clock.advance_ticks(60);
  std::string got;
  for (std::string k; !(k = keys.take_key()).empty();) got += k;
  EXPECT_EQ(got, "ABC");
}

TEST(ScriptedKeyboard, AWaitForInputJumpsToTheNextKey) {
  VirtualClock clock;
  ScriptedKeyboard keys(clock);
  keys.at_tick(40).type("x");
  clock.wait(-1, true);
  EXPECT_EQ(clock.now_us(), ticks_to_us(40));
  EXPECT_EQ(keys.take_key(), "x");
  // A deadline earlier than the key wins; a wait that ignores input is not cut short.
  keys.at_tick(80).type("y");
  clock.wait(ticks_to_us(60), true);
  EXPECT_EQ(clock.now_us(), ticks_to_us(60));
  clock.wait(ticks_to_us(90), false);
  EXPECT_EQ(clock.now_us(), ticks_to_us(90));
  EXPECT_EQ(keys.take_key(), "y");
  // With no key left and no deadline nothing could end the wait, so it throws.
  EXPECT_THROW(clock.wait(-1, true), ClockStalled);
}

}  // namespace
}  // namespace qv::test
