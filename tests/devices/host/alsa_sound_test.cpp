#include "devices/host/alsa_sound.h"

#include <gtest/gtest.h>

#include "devices/devices.h"
#include "support/virtual_clock.h"

namespace qv {
namespace {

TEST(AlsaSound, NoDeviceMeansNoBackend) {
  test::VirtualClock clock;
  EXPECT_EQ(AlsaSound::open(clock, "no-such-device"), nullptr);
}

// ALSA's null device takes the samples and sounds nothing: the writer thread
// is fed a tune, a beep laid over it and tones after it, and is stopped in
// the middle; the program side never waits for the device.
TEST(AlsaSound, FeedsTheDeviceFromItsOwnThreadAndStopsCleanly) {
  test::VirtualClock clock;
  std::unique_ptr<AlsaSound> sound = AlsaSound::open(clock, "null");
  if (!sound) GTEST_SKIP() << "ALSA has no null device here";
  Devices dev;
  dev.clock = &clock;
  dev.sound = sound.get();
  play(dev, "MB T255 L64 CDEFGAB CDEFGAB");
  beep(dev);
  tone(dev, 440, 2);
  tone(dev, 880, 2);
  EXPECT_GT(dev.tone.tone_end_us, clock.now_us());
  sound.reset();
}

}  // namespace
}  // namespace qv
