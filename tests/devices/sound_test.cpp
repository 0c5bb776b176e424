/*
 * Checks tone and play against a virtual clock and a recorder that notes each sound's frequency,
 * start and length. Both calls work on one time line: a new sound starts when the one before has
 * ended, and the clock shows how long the caller was held up. Foreground tunes hold the caller to
 * their end, while background tunes and single tones return at once if nothing is still sounding.
 * The music settings live in the Devices object and carry over from one string to the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "devices/devices.h"
#include "support/device_failure.h"
#include "support/recording_sound.h"
#include "support/virtual_clock.h"

namespace qv {
namespace {

using test::failure_of;

constexpr int64_t kSecond = 1000000;

// The recorder is built from the clock, so the clock must be declared first.
class SoundTest : public ::testing::Test {
 protected:
  SoundTest() {
    dev_.clock = &clock_;
    dev_.sound = &sound_;
  }

  test::VirtualClock clock_;
  test::RecordingSound sound_{clock_};
  Devices dev_;
};

// ---- tone -------------------------------------------------------------------

TEST_F(SoundTest, SinglePauseReturnsAtOnce) {
  tone(dev_, 32767, 20);
  EXPECT_EQ(clock_.now_us(), 0);
  EXPECT_TRUE(sound_.sounds.empty());  // 32767 is silent
}

// The pause idiom: the second call waits for the first, and each pair is one
// cycle of n + 1 ticks when repeated.
TEST_F(SoundTest, PauseFollowedByAOneTickPauseWaitsForTheFirst) {
  tone(dev_, 32767, 20);
  tone(dev_, 32767, 1);
  EXPECT_EQ(clock_.now_us(), ticks_to_us(20));
  tone(dev_, 32767, 20);
  tone(dev_, 32767, 1);
  // The third call waits 1 tick for the second and the fourth waits 20 for the third, making 41 in
  // all. The last one-tick pause is still running and is not counted.
  EXPECT_EQ(clock_.now_us(), ticks_to_us(20) + ticks_to_us(1) + ticks_to_us(20));
  EXPECT_NEAR(clock_.ticks(), 41, 0.01);
}

TEST_F(SoundTest, ToneSoundsAndTheNextStartsWhenItEnds) {
  // 18.2 ticks make one second, which gives the second tone its start time.
  tone(dev_, 440, 18.2);
  tone(dev_, 660, 2);
  ASSERT_EQ(sound_.sounds.size(), 2u);
  EXPECT_EQ(sound_.sounds[0].frequency, 440);
  EXPECT_EQ(sound_.sounds[0].start_us, 0);
  EXPECT_EQ(sound_.sounds[0].length_us, kSecond);
  EXPECT_EQ(sound_.sounds[1].frequency, 660);
  EXPECT_EQ(sound_.sounds[1].start_us, kSecond);
}

TEST_F(SoundTest, ToneRefusesArgumentsOutOfRange) {
  struct Case {
    int frequency;
    double ticks;
    int failure;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Accepted are 37 to 32767 Hz and 0 to 65535 ticks, fractions included. NaN is listed because it
  // compares false with both limits and could slip past a plain range check.
  for (const Case& c : std::vector<Case>{{36, 1, 5},
                                         {32768, 1, 5},
                                         {-440, 1, 5},
                                         {440, -0.5, 5},
                                         {440, 65535.5, 5},
                                         {440, nan, 5},
                                         {37, 0, 0},
                                         {32767, 65535, 0},
                                         {1000, 0.5, 0}}) {
    // A fresh clock and time line for each case, so no case has to wait for the long tone of
    // another.
    Devices dev;
    test::VirtualClock clock;
    dev.clock = &clock;
    EXPECT_EQ(failure_of([&] { tone(dev, c.frequency, c.ticks); }), c.failure)
        << c.frequency << " Hz, " << c.ticks << " ticks";
  }
}

// ---- play: rhythm -------------------------------------------------------------

struct Rhythm {
  const char* music;
  std::vector<int64_t> sounding_us;  // each sounding note's length
  int64_t total_us;                  // the whole tune
};

TEST_F(SoundTest, PlayGivesEachNoteItsLength) {
  // A note lasts 240 / (tempo * length) seconds, from T120 and L4 at the start. It sounds for 7/8
  // of that, all of it after ML and 3/4 after MS. Each dot multiplies by 1.5, so two dots make
  // 500000 into 1125000, not 875000. N0 and P are silent but take their time.
  const std::vector<Rhythm> cases = {
      {"C", {437500}, 500000},  // a quarter at T120, sounding 7/8
      {"L4C", {437500}, 500000},
      {"C8", {218750}, 250000},
      {"C.", {656250}, 750000},
      {"C..", {984375}, 1125000},
      {"C2.", {1312500}, 1500000},
      {"L1C", {1750000}, 2000000},
      {"T60C", {875000}, 1000000},
      {"T255L64C", {12868}, 14706},
      {"MLC", {500000}, 500000},
      {"MSC", {375000}, 500000},
      {"P4", {}, 500000},
      {"P8.", {}, 375000},
      {"N0", {}, 500000},
      {"L8N37N0N37", {218750, 218750}, 750000},
      {"T120L8CDEFG", {218750, 218750, 218750, 218750, 218750}, 1250000},
      {"c d;e", {437500, 437500, 437500}, 1500000},
      // 134453.78 us a note: rounding must not let one note run into the next
      {"MLT255L7CCCC", {134454, 134454, 134453, 134454}, 537815},
  };
  for (const Rhythm& r : cases) {
    Devices dev;
    test::VirtualClock clock;
    test::RecordingSound sound(clock);
    dev.clock = &clock;
    dev.sound = &sound;
    play(dev, r.music);
    EXPECT_EQ(clock.now_us(), r.total_us) << r.music << ": play waits for the end of the tune";
    ASSERT_EQ(sound.sounds.size(), r.sounding_us.size()) << r.music;
    int64_t expected_start = 0;
    for (size_t i = 0; i < sound.sounds.size(); ++i) {
      EXPECT_EQ(sound.sounds[i].length_us, r.sounding_us[i]) << r.music << " note " << i;
      // A start may lie later than the previous end, because of the articulation gap or a rest,
      // but never before it.
      EXPECT_GE(sound.sounds[i].start_us, expected_start) << r.music << " note " << i;
      expected_start = sound.sounds[i].start_us + sound.sounds[i].length_us;
    }
  }
}

TEST_F(SoundTest, NotesFollowEachOtherWithoutGapsBeyondArticulation) {
  play(dev_, "T120L8CDEFG");
  ASSERT_EQ(sound_.sounds.size(), 5u);
  for (size_t i = 0; i < 5; ++i)
    EXPECT_EQ(sound_.sounds[i].start_us, static_cast<int64_t>(i) * 250000);
}

// ---- play: pitch --------------------------------------------------------------

TEST_F(SoundTest, PlayGivesEachNoteItsPitch) {
  // The octave is 4 until set, so a bare A is 880. N counts semitones from 1 at O0C, which makes
  // N37 the same as O3C and N84 the same as O6B. The signs > and < stop at octaves 6 and 0, and C-
  // in octave 4 is the B below it. Frequencies are rounded to whole hertz.
  struct Pitch {
    const char* music;
    int frequency;
  };
  for (const Pitch& p : std::vector<Pitch>{{"O3A", 440},
                                           {"A", 880},
                                           {"o3a", 440},
                                           {"N37", 262},
                                           {"N46", 440},
                                           {"O3C", 262},
                                           {"O0C", 33},
                                           {"O6B", 3951},
                                           {"O3C#", 277},
                                           {"O3C+", 277},
                                           {"O3D-", 277},
                                           {"O3>A", 880},
                                           {"O3<A", 220},
                                           {"O6>A", 3520},
                                           {"O0<A", 55},
                                           {"N84", 3951},
                                           {"O4C-", 494}}) {
    Devices dev;
    test::VirtualClock clock;
    test::RecordingSound sound(clock);
    dev.clock = &clock;
    dev.sound = &sound;
    play(dev, p.music);
    ASSERT_EQ(sound.sounds.size(), 1u) << p.music;
    EXPECT_EQ(sound.sounds[0].frequency, p.frequency) << p.music;
  }
}

// ---- play: foreground, background, what stays set -------------------------------

TEST_F(SoundTest, BackgroundTuneReturnsAtOnceAndTheNextSoundWaitsForIt) {
  // Two quarter notes fill the first second. MB stays set, so E is queued from 1 s to 1.5 s
  // without holding up the caller.
  play(dev_, "MB C D");
  EXPECT_EQ(clock_.now_us(), 0);
  EXPECT_EQ(sound_.sounds.size(), 2u);
  play(dev_, "E");  // still in the background, queued after the first tune
  EXPECT_EQ(clock_.now_us(), 0);
  ASSERT_EQ(sound_.sounds.size(), 3u);
  EXPECT_EQ(sound_.sounds[2].start_us, kSecond);
  tone(dev_, 32767, 1);  // a pause starts when the music has ended
  EXPECT_EQ(clock_.now_us(), 3 * kSecond / 2);
  play(dev_, "MF C");
  // MF makes play wait again: first for the one-tick pause to end, then for the half second of C.
  EXPECT_EQ(clock_.now_us(), 3 * kSecond / 2 + ticks_to_us(1) + kSecond / 2);
}

TEST_F(SoundTest, ForegroundTuneFollowsASoundingTone) {
  tone(dev_, 440, 18.2);
  play(dev_, "C");
  ASSERT_EQ(sound_.sounds.size(), 2u);
  EXPECT_EQ(sound_.sounds[1].start_us, kSecond);
  EXPECT_EQ(clock_.now_us(), kSecond + kSecond / 2);
}

TEST_F(SoundTest, SettingsStayForTheNextString) {
  // A string with no notes takes no time and makes no sound, yet its settings reach the next call.
  play(dev_, "O2 L8 T200 ML");
  EXPECT_TRUE(sound_.sounds.empty());
  EXPECT_EQ(clock_.now_us(), 0);
  play(dev_, "A");
  ASSERT_EQ(sound_.sounds.size(), 1u);
  EXPECT_EQ(sound_.sounds[0].frequency, 220);
  EXPECT_EQ(sound_.sounds[0].length_us, 150000);  // 240 / (200 * 8) s, legato
}

TEST_F(SoundTest, BadStringsFailWith5AndChangeNothing) {
  // Covers values just outside the ranges, missing numbers, unknown letters and notes beyond
  // either end of the scale. "CDE!" goes wrong after three good notes, which must not sound
  // either, so the whole string has to be checked first.
  const std::vector<std::string> bad = {
      "H",
      "O7",
      "L0",
      "L65",
      "T31",
      "T256",
      "N85",
      "P0",
      "P",
      "O",
      "L",
      "T",
      "N",
      "MX",
      "M",
      "C0",
      "C65",
      "X",
      "=",
      "C$",
      "O0C-",
      "O6B+",
      "O6B#",
      "CDE!",
      "T32L1C................",
      std::string(32768, 'C'),
  };
  for (const std::string& music : bad) {
    Devices dev;
    test::VirtualClock clock;
    test::RecordingSound sound(clock);
    dev.clock = &clock;
    dev.sound = &sound;
    // The good settings in front would show as octave 2 and tempo 200 if a failing string were
    // carried out in part; the checks below expect 4 and 120 instead.
    EXPECT_EQ(failure_of([&] { play(dev, "O2 T200 " + music); }), 5) << music.substr(0, 30);
    EXPECT_TRUE(sound.sounds.empty()) << music.substr(0, 30);
    EXPECT_EQ(clock.now_us(), 0) << music.substr(0, 30);
    EXPECT_EQ(dev.tone.music.octave, 4) << music.substr(0, 30);
    EXPECT_EQ(dev.tone.music.tempo, 120) << music.substr(0, 30);
  }
}

TEST_F(SoundTest, EmptyStringPlaysNothing) {
  play(dev_, "");
  // Spaces and semicolons are mere separators.
  play(dev_, " ; ");
  EXPECT_TRUE(sound_.sounds.empty());
  EXPECT_EQ(clock_.now_us(), 0);
}

}  // namespace
}  // namespace qv
