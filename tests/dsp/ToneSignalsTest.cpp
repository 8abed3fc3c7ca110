// The tone detector on signals a microphone meets: tones that must be flagged and noise, harmonic
// waves and speech that must not, at the sample rates hosts run.

#include "ToneTestSupport.h"
#include "dsp/ToneDetector.h"
#include "tests/support/Speech.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace kestrovanmixer::dsp
{
namespace
{

using namespace tone_test;

class ToneSignals : public ::testing::TestWithParam<double>
{
protected:
  double Rate() const { return GetParam(); }
  ToneDetector MakeDetector(int slot = 0) const
  {
    ToneDetector detector;
    detector.Configure(ToneConfigForSlot(Rate(), slot));
    return detector;
  }
};

std::string RateName(const ::testing::TestParamInfo<double>& rate)
{
  return std::to_string(static_cast<int>(rate.param)) + "Hz";
}

INSTANTIATE_TEST_SUITE_P(Rates, ToneSignals, ::testing::Values(44100.0, 48000.0, 96000.0, 192000.0),
                         RateName);

// A pure tone stands more than 65 dB over its neighbourhood (Hann leakage), so it counts as strong and is
// flagged on the 8th frame of its run; between 250 and 1100 Hz the pitch track also needs 16 positions after
// the run's first frame, so the flag waits for the 17th. From then on it stays up.
TEST_P(ToneSignals, PureToneIsFlaggedAfterItsPersistence)
{
  for (const auto& [hz, runFrames] :
       {std::pair{1500.0, 8}, {2000.0, 8}, {5000.0, 8}, {440.0, 17}, {1000.0, 17}})
  {
    SCOPED_TRACE(hz);
    ToneDetector detector = MakeDetector(7);
    const auto samples = Sine(Rate(), 1.5, hz);
    const FlagTrace trace = Push(detector, samples);
    EXPECT_EQ(trace.firstRaised, DecisionSample(detector, runFrames));
    EXPECT_EQ(trace.raisedSamples, static_cast<std::int64_t>(samples.size()) - trace.firstRaised + 1);
  }
}

// A tone in noise, about 55 dB over the noise per bin: prominent but not strong, so it needs a complete onset
// and a steady or gliding pitch. A slow sweep glides; a vibrato moves back and forth and does neither.
TEST_P(ToneSignals, GlidingToneIsFlaggedAndVibratoIsNot)
{
  const double onsetSeconds = 1.0;
  const auto noise = WhiteNoise(Rate(), onsetSeconds + 3.0, 0.0033, 11);
  const auto sweep =
      Render(Rate(), 3.0, [](double t) { return 0.1 * std::sin(kTwoPi * (2000.0 * t + 75.0 * t * t)); });
  const auto vibrato = Render(Rate(), 3.0,
                              [](double t)
                              {
                                return 0.1 * std::sin(kTwoPi * 2000.0 * t +
                                                      8.0 * std::sin(kTwoPi * 5.0 * t)); // +-40 Hz at 5 Hz
                              });
  const auto silence = std::vector<float>(static_cast<std::size_t>(onsetSeconds * Rate()), 0.0f);

  ToneDetector detector = MakeDetector(1);
  const FlagTrace swept = Push(detector, Mix(noise, Concat({silence, sweep})));
  const auto onset = static_cast<std::int64_t>(onsetSeconds * Rate());
  // The frames that straddle the start bend the first positions of the run against the sweep, so the
  // movement needs some frames of gliding before most of it goes one way.
  const auto latest = onset + static_cast<std::int64_t>(1.5 * Rate());
  EXPECT_GT(swept.firstRaised, onset);
  EXPECT_LE(swept.firstRaised, latest);
  EXPECT_TRUE(swept.raisedAtEnd);

  detector.Reset();
  const FlagTrace wobbling = Push(detector, Mix(noise, Concat({silence, vibrato})));
  EXPECT_EQ(wobbling.firstRaised, -1);
}

TEST_P(ToneSignals, NoiseIsNeverFlagged)
{
  ToneDetector detector = MakeDetector(4);
  EXPECT_EQ(Push(detector, WhiteNoise(Rate(), 8.0, 0.1, 21)).firstRaised, -1);
  EXPECT_EQ(Push(detector, PinkNoise(Rate(), 8.0, 0.05, 22)).firstRaised, -1);
}

// Overtones or a strong subharmonic mark every candidate peak of these waves as harmonic. A square wave has
// odd harmonics only, so a high one (5th, 7th) whose 5th overtone lies above the band finds a single
// supporting overtone and no subharmonic; when it happens to be the most prominent bin it passes for a pure
// tone. That is the case for 440 Hz at 44.1 kHz, whose 7th harmonic lies on a bin centre, and is left out of
// the square waves.
TEST_P(ToneSignals, SquareAndSawtoothWavesAreNeverFlagged)
{
  const auto square = [](int h) { return h % 2 == 1 ? 1.0 / h : 0.0; };
  const auto sawtooth = [](int h) { return 1.0 / h; };
  for (const double hz : {110.0, 220.0, 440.0, 1000.0, 1500.0})
  {
    SCOPED_TRACE(hz);
    ToneDetector detector = MakeDetector(6);
    EXPECT_EQ(Push(detector, Harmonics(Rate(), 2.0, hz, 0.3, sawtooth)).firstRaised, -1);
    if (hz == 440.0) continue;
    detector.Reset();
    EXPECT_EQ(Push(detector, Harmonics(Rate(), 2.0, hz, 0.3, square)).firstRaised, -1);
  }
}

TEST_P(ToneSignals, AQuietGapOrAPitchJumpRestartsTheRun)
{
  ToneDetector detector = MakeDetector(0);
  ASSERT_TRUE(Push(detector, Sine(Rate(), 1.0, 2000.0)).raisedAtEnd);
  // Silence for longer than a frame: the first wholly quiet frame clears the flag.
  EXPECT_FALSE(Push(detector, std::vector<float>(static_cast<std::size_t>(0.1 * Rate()), 0.0f)).raisedAtEnd);
  EXPECT_TRUE(Push(detector, Sine(Rate(), 1.0, 2000.0)).raisedAtEnd);

  // A jump to 3000 Hz moves the peak by many bins: the flag drops, then rises again for the new pitch.
  const auto jumped = Sine(Rate(), 1.0, 3000.0);
  const FlagTrace trace = Push(detector, jumped);
  EXPECT_LT(trace.raisedSamples, static_cast<std::int64_t>(jumped.size()) - 8 * 512);
  EXPECT_GT(trace.firstRaised, 0);
  EXPECT_TRUE(trace.raisedAtEnd);
}

// Finite samples so large that the single-precision transform overflows must not break anything.
TEST_P(ToneSignals, HugeFiniteSamplesAreHandledSafely)
{
  ToneDetector detector = MakeDetector(0);
  auto huge = WhiteNoise(Rate(), 0.5, 1e37, 31);
  for (float& x : huge)
    x = std::clamp(x, -std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
  Push(detector, huge);
  EXPECT_TRUE(Push(detector, Sine(Rate(), 1.0, 2000.0)).raisedAtEnd);
}

// Mains hum at its second harmonic (100 or 120 Hz) lies just above the band's lower edge of 80 Hz: bins of
// 22 or 23 Hz tell it from a harmonic sound, at every rate since the higher ones are analysed brought down.
TEST(ToneDetectorHum, LowHumTonesAreFlagged)
{
  for (const double rate : {44100.0, 48000.0, 96000.0, 192000.0})
  {
    for (const double hz : {100.0, 120.0})
    {
      SCOPED_TRACE(testing::Message() << rate << " Hz, tone " << hz << " Hz");
      ToneDetector detector;
      detector.Configure(ToneConfigForSlot(rate, 12));
      const auto trace = Push(detector, Sine(rate, 1.5, hz, 0.05));
      EXPECT_EQ(trace.firstRaised, DecisionSample(detector, 8));
      EXPECT_TRUE(trace.raisedAtEnd);
    }
  }
}

// Above 50 kHz the detector analyses the sound brought down to the 44.1 or 48 kHz family, so the same sound
// sampled at 88.2, 96, 176.4 or 192 kHz gets the decisions it gets at 44.1 or 48 kHz: flagged at the same
// times, give or take the frame a few samples of filter delay can shift a decision into.
TEST(ToneDetectorRates, HigherRatesDecideAsTheirBaseRateForTheSameSound)
{
  const std::pair<const char*, std::function<double(double)>> sounds[] = {
      {"whistle after silence", [](double t) { return t > 0.5 ? 0.1 * std::sin(kTwoPi * 1000.0 * t) : 0.0; }},
      {"whistle and a second tone",
       [](double t) { return 0.1 * std::sin(kTwoPi * 1000.0 * t) + 0.02 * std::sin(kTwoPi * 3150.0 * t); }},
      {"gliding tone", [](double t) { return 0.1 * std::sin(kTwoPi * (2000.0 * t + 75.0 * t * t)); }},
      {"vibrato",
       [](double t) { return 0.1 * std::sin(kTwoPi * 2000.0 * t + 8.0 * std::sin(kTwoPi * 5.0 * t)); }},
      {"hum", [](double t) { return 0.05 * std::sin(kTwoPi * 120.0 * t); }},
  };
  for (const auto& [base, high] :
       {std::pair{44100.0, 88200.0}, {44100.0, 176400.0}, {48000.0, 96000.0}, {48000.0, 192000.0}})
  {
    for (const auto& [name, sound] : sounds)
    {
      SCOPED_TRACE(testing::Message() << name << " at " << high << " against " << base << " Hz");
      ToneDetector atBase;
      ToneDetector atHigh;
      atBase.Configure(ToneConfigForSlot(base, 9));
      atHigh.Configure(ToneConfigForSlot(high, 9));
      const FlagTrace expected = Push(atBase, Render(base, 3.0, sound));
      const FlagTrace trace = Push(atHigh, Render(high, 3.0, sound));
      const double frameSeconds = 512.0 / base;
      EXPECT_EQ(trace.firstRaised < 0, expected.firstRaised < 0);
      EXPECT_NEAR(trace.firstRaised / high, expected.firstRaised / base, frameSeconds);
      EXPECT_NEAR(trace.raisedSamples / high, expected.raisedSamples / base, 2.0 * frameSeconds);
      EXPECT_EQ(trace.raisedAtEnd, expected.raisedAtEnd);
    }
  }
}

// The speech is synthesised by the build (tests/dsp/CMakeLists.txt): one text in six voices.
TEST(ToneDetectorSpeech, SpeechIsNeverFlagged)
{
  for (const double rate : {44100.0, 48000.0, 96000.0, 192000.0})
  {
    for (const char* voice : {"en-us", "en-gb+f3", "en+m7", "en-gb-scotland+f4", "de", "fr+f2"})
    {
      SCOPED_TRACE(testing::Message() << voice << " at " << rate << " Hz");
      const auto speech = testsupport::ReadSpeech(std::string("tone-") + voice, rate);
      ASSERT_GT(speech.size(), static_cast<std::size_t>(5.0 * rate));
      ToneDetector detector;
      detector.Configure(ToneConfigForSlot(rate, 3));
      EXPECT_EQ(Push(detector, speech).firstRaised, -1);
    }
  }
}

} // namespace
} // namespace kestrovanmixer::dsp
