/*
 * Checks sound output by measuring the samples it produces, both in the square-wave timeline on
 * its own and in a WAV file written while a virtual clock runs. The file tests lay sound through
 * the device calls or received data, read the file back while its writer is still open, and reduce
 * it to runs of non-zero samples with a start, a length and a pitch. Expected times are turned
 * into sample counts, so most positions can be held to within one sample.
 */
#include "devices/host/wav_sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "devices/devices.h"
#include "devices/host/square_wave.h"
#include "support/program_rig.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

// A stretch of sound in the file: where it starts, how long it lasts (both
// in samples) and its pitch measured from its rising edges.
struct Sounding {
  int64_t start;
  int64_t length;
  double frequency;
};

// Skips the 44-byte header and joins byte pairs low byte first. The casts to uint8_t stop a
// negative char from spreading its sign over the high byte.
std::vector<int16_t> samples_of(const std::string& file) {
  std::vector<int16_t> out;
  for (size_t i = 44; i + 1 < file.size(); i += 2)
    out.push_back(static_cast<int16_t>(static_cast<uint8_t>(file[i]) |
                                       static_cast<uint8_t>(file[i + 1]) << 8));
  return out;
}

// Splits at zero samples, which works because a square wave only swings between plus and minus the
// amplitude. Sounds that touch with no zero between them come out as one. Pitch is whole periods
// over the distance from first to last rising edge: edges at 0, 100 and 200 give 2 * 44100 / 200 =
// 441 Hz.
std::vector<Sounding> soundings(const std::vector<int16_t>& s) {
  std::vector<Sounding> found;
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] == 0) {
      ++i;
      continue;
    }
    size_t start = i;
    std::vector<size_t> rising;
    for (; i < s.size() && s[i] != 0; ++i)
      if (s[i] > 0 && (i == start || s[i - 1] < 0)) rising.push_back(i);
    double periods = static_cast<double>(rising.size() - 1);
    double span = static_cast<double>(rising.back() - rising.front());
    found.push_back({static_cast<int64_t>(start), static_cast<int64_t>(i - start),
                     rising.size() > 1 ? periods * kSampleRate / span : 0});
  }
  return found;
}

// Rounds to the nearest sample: 218.75 ms is 9646.875 samples, so 9647.
int64_t ms(double milliseconds) { return std::llround(milliseconds * kSampleRate / 1000); }

TEST(WavSound, TheHeaderDescribesSixteenBitMonoAtTheSampleRate) {
  // The explicit length is needed because the text holds zero bytes. "data" stands in its own
  // literal, since its "da" would otherwise be read as more digits of the preceding hex escape.
  // The RIFF size is the data size plus 36, 65580 for 65544.
  const std::string expected(
      "RIFF\x2c\x00\x01\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x44\xac\x00\x00"
      "\x88\x58\x01\x00\x02\x00\x10\x00"
      "data\x08\x00\x01\x00",
      44);
  EXPECT_EQ(wav_header(65544), expected);
}

TEST(SquareTimeline, ASoundLaidOverAnotherReplacesItForItsLength) {
  SquareTimeline t;
  lay_square(t, 0, 100, 441);    // a period of 100 samples
  lay_square(t, 20, 10, 11025);  // a period of 4
  // The second argument is an end position, not a count, so the later call with 140 returns only
  // samples 120 to 139.
  std::vector<int16_t> s = take_samples(t, 120);
  ASSERT_EQ(s.size(), 120u);
  EXPECT_EQ(s[0], kSquareAmplitude);
  EXPECT_EQ(s[49], kSquareAmplitude);
  EXPECT_EQ(s[50], -kSquareAmplitude);
  EXPECT_EQ(s[20], kSquareAmplitude);
  EXPECT_EQ(s[22], -kSquareAmplitude);
  EXPECT_EQ(s[30], kSquareAmplitude);  // the first goes on after it
  EXPECT_EQ(s[99], -kSquareAmplitude);
  EXPECT_EQ(s[100], 0);
  lay_square(t, 110, 20, 441);  // partly taken already: only the rest is laid
  std::vector<int16_t> rest = take_samples(t, 140);
  ASSERT_EQ(rest.size(), 20u);
  EXPECT_EQ(rest[0], kSquareAmplitude);
  EXPECT_EQ(rest[9], kSquareAmplitude);
  EXPECT_EQ(rest[10], 0);
  EXPECT_FALSE(sounds_after(t, 140));
  EXPECT_TRUE(t.notes.empty());
}

TEST(SquareTimeline, SilenceFromASampleCutsWhatSoundsAndDropsWhatIsLaidLater) {
  SquareTimeline t;
  lay_square(t, 0, 100, 441);
  lay_square(t, 200, 100, 441);
  lay_square(t, 400, 100, 441);
  silence_from(t, 250);
  EXPECT_FALSE(sounds_after(t, 250));
  // Sample 249 is the last of the high half of the note laid at 200; uncut, sample 250 would be
  // negative rather than zero.
  std::vector<int16_t> s = take_samples(t, 500);
  EXPECT_EQ(s[99], -kSquareAmplitude);
  EXPECT_EQ(s[249], kSquareAmplitude);
  EXPECT_EQ(s[250], 0);
  EXPECT_EQ(s[450], 0);
  EXPECT_TRUE(t.notes.empty());
}

class WavSoundTest : public ::testing::Test, public test::ProgramRig {
 protected:
  WavSoundTest() {
    start_terminal();
    // Waits out whatever tone the start left running, so each test begins in quiet. The max keeps
    // the clock from being moved backwards.
    clock.advance_us(std::max<int64_t>(0, dev.tone.tone_end_us - clock.now_us()));
  }

  std::string recorded() const { return dir.get("sound.wav"); }

  // Declared before wav, which takes its path from it; the reverse order of destruction also ends
  // the writer before the directory object.
  test::TempDir dir;
  std::unique_ptr<WavSound> wav = std::make_unique<WavSound>(clock, dir.file("sound.wav"));
};

TEST_F(WavSoundTest, ReceivedMusicIsWrittenWithTheNotesPitchesAndLengths) {
  ASSERT_TRUE(wav->ok());
  dev.sound = wav.get();
  com1.deliver("\x1b[T120L8CDEFG\x0e");
  settle(go(Step::LoopTop));

  const std::string file = recorded();
  ASSERT_GT(file.size(), 44u);
  EXPECT_EQ(file.substr(0, 44), wav_header(static_cast<int64_t>(file.size()) - 44));
  std::vector<Sounding> notes = soundings(samples_of(file));
  ASSERT_EQ(notes.size(), 5u);
  // C, D, E, F and G above middle C: the default octave 4.
  const double pitch[] = {523.25, 587.33, 659.26, 698.46, 783.99};
  // Starts are measured from the first note, so an error in one length can't hide in the next: the
  // fifth must begin 4 * 11025 = 44100 samples after the first.
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE("note " + std::to_string(i));
    EXPECT_NEAR(notes[i].frequency, pitch[i], pitch[i] * 0.01);
    // An eighth at tempo 120 is a quarter second; the normal style sounds
    // seven eighths of it.
    EXPECT_NEAR(notes[i].length, ms(218.75), 1);
    EXPECT_NEAR(notes[i].start - notes[0].start, static_cast<int64_t>(i) * ms(250), 1);
  }
}

TEST_F(WavSoundTest, BeepsTonesAndPausesKeepTheirTimes) {
  dev.sound = wav.get();
  beep(dev);
  clock.advance_us(500000);
  tone(dev, 440, 18.2);     // a second
  tone(dev, kSilent, 9.1);  // half a second of quiet
  tone(dev, 1000, 1.82);    // a tenth
  // On the file's time line the beep fills 0 to 250 ms, the 440 Hz tone 500 to 1500 ms, and the
  // last tone starts at 2000 ms after the half second of quiet.
  std::vector<Sounding> sounds = soundings(samples_of(recorded()));
  ASSERT_EQ(sounds.size(), 3u);
  EXPECT_NEAR(sounds[0].frequency, 800, 8);
  EXPECT_EQ(sounds[0].length, ms(250));
  EXPECT_EQ(sounds[1].start, ms(500));
  EXPECT_EQ(sounds[1].length, ms(1000));
  EXPECT_NEAR(sounds[1].frequency, 440, 4.4);
  EXPECT_EQ(sounds[2].start, ms(2000));
  EXPECT_NEAR(sounds[2].length, ms(100), 1);
}

TEST_F(WavSoundTest, ABeepOverABackgroundTuneIsWrittenOverIt) {
  dev.sound = wav.get();
  play(dev, "MB T120 L4 O3 A");  // 440 Hz for 437.5 ms
  clock.advance_us(100000);
  beep(dev);
  std::vector<int16_t> s = samples_of(recorded());
  ASSERT_EQ(static_cast<int64_t>(s.size()), ms(437.5));
  auto pitch_between = [&](double from_ms, double to_ms) {
    std::vector<int16_t> part(s.begin() + ms(from_ms), s.begin() + ms(to_ms));
    return soundings(part).at(0).frequency;
  };
  // The beep covers 100 to 350 ms, and the windows keep clear of both seams so that no window
  // mixes two pitches. The last one may open partway through a high half, which counts as an edge
  // and shortens the span by up to about 50 samples in some 3400, hence its wider tolerance.
  EXPECT_NEAR(pitch_between(0, 99), 440, 10);
  EXPECT_NEAR(pitch_between(110, 340), 800, 8);
  EXPECT_NEAR(pitch_between(360, 437), 440, 15);
}

TEST_F(WavSoundTest, LongQuietIsCutToASecond) {
  dev.sound = wav.get();
  tone(dev, 440, 1.82);
  // Written out in full, this hour would take 158,760,000 samples.
  clock.advance_us(3600LL * 1000000);
  tone(dev, 440, 1.82);
  std::vector<Sounding> sounds = soundings(samples_of(recorded()));
  ASSERT_EQ(sounds.size(), 2u);
  EXPECT_NEAR(sounds[1].start - (sounds[0].start + sounds[0].length), ms(1000), 1);
}

// A remote's tune is in the file whole once laid (here a minute and a
// half); the key that stops it leaves the file ending there.
TEST_F(WavSoundTest, ATuneStoppedByAKeyEndsTheFileWhereItStopped) {
  dev.sound = wav.get();
  // Two seconds falls inside the first note, which lasts 7.5 seconds at tempo 32, so the cut has
  // to shorten a sounding note as well as drop the eleven after it. The header must then match the
  // shorter data.
  keys.at_us(clock.now_us() + 2000000).type("x");
  com1.deliver("\x1b[MFT32L1AAAAAAAAAAAA\x0e");
  settle(go(Step::LoopTop));
  std::vector<Sounding> sounds = soundings(samples_of(recorded()));
  ASSERT_FALSE(sounds.empty());
  EXPECT_NEAR(sounds.back().start + sounds.back().length, ms(2000), 1);
  EXPECT_EQ(recorded().substr(0, 44), wav_header(static_cast<int64_t>(recorded().size()) - 44));
}

TEST(WavSound, AFileThatCannotBeCreatedIsNotOk) {
  test::VirtualClock clock;
  WavSound wav(clock, "/nonexistent-dir/sound.wav");
  EXPECT_FALSE(wav.ok());
  wav.beep();  // and sounding does nothing
}

}  // namespace
}  // namespace qv
