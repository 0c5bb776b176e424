/*
 * Counts bell rings through the callback given to HostSound: one for each call that sounds, none
 * for silence.
 */
#include "devices/host/host_sound.h"

#include <gtest/gtest.h>

#include "devices/devices.h"
#include "support/virtual_clock.h"

namespace qv {
namespace {

TEST(HostSound, BeepsTonesAndTunesRingTheBellOnceEach) {
  int rings = 0;
  HostSound sound([&] { ++rings; });
  test::VirtualClock clock;
  Devices dev;
  dev.clock = &clock;
  dev.sound = &sound;

  beep(dev);
  EXPECT_EQ(rings, 1);
  tone(dev, 600, 4);
  EXPECT_EQ(rings, 2);
  tone(dev, 32767, 4);  // silence
  EXPECT_EQ(rings, 2);
  // Five notes in one call ring once, not five times.
  play(dev, "MB CDEFG");
  EXPECT_EQ(rings, 3);
  play(dev, "P4 N0");  // rests only
  EXPECT_EQ(rings, 3);
}

}  // namespace
}  // namespace qv
