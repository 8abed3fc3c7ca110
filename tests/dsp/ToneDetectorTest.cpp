// Configuration, framing, transform and the per-frame rules of the tone detector. The rules are shown on
// spectra set directly into the detector, where audio would blur what each rule does.

#include "dsp/ToneDetector.h"
#include "ToneTestSupport.h"
#include "dsp/FrameFft.h"

#include <gtest/gtest.h>

#include <bit>
#include <complex>
#include <limits>
#include <stdexcept>
#include <string>

namespace kestrovanmixer::dsp
{
namespace
{

std::string ConfigureError(ToneDetector& detector, const ToneDetectorConfig& config)
{
  try
  {
    detector.Configure(config);
  }
  catch (const std::invalid_argument& error)
  {
    return error.what();
  }
  return "";
}

struct RejectedConfig
{
  const char* name;
  void (*change)(ToneDetectorConfig&);
  const char* text;
};

TEST(ToneDetectorConfigure, RejectsEachInvalidFieldWithItsText)
{
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr std::uint64_t kHuge = std::uint64_t{1} << 63;
  const RejectedConfig cases[] = {
      {"zero rate", [](ToneDetectorConfig& c) { c.sampleRate = 0.0f; },
       "detector sample rate must be positive"},
      {"negative rate", [](ToneDetectorConfig& c) { c.sampleRate = -48000.0f; },
       "detector sample rate must be positive"},
      {"NaN rate", [](ToneDetectorConfig& c) { c.sampleRate = kNaN; },
       "detector sample rate must be positive"},
      {"infinite rate", [](ToneDetectorConfig& c) { c.sampleRate = kInf; },
       "detector sample rate must be positive"},
      {"zero low edge", [](ToneDetectorConfig& c) { c.lowHz = 0.0f; }, "detector frequency range is invalid"},
      {"low edge at high edge", [](ToneDetectorConfig& c) { c.lowHz = c.highHz; },
       "detector frequency range is invalid"},
      {"high edge above half the rate", [](ToneDetectorConfig& c) { c.highHz = 24001.0f; },
       "detector frequency range is invalid"},
      {"NaN high edge", [](ToneDetectorConfig& c) { c.highHz = kNaN; },
       "detector frequency range is invalid"},
      {"hop 0", [](ToneDetectorConfig& c) { c.hop = 0; }, "detector hop is outside the window"},
      {"hop 2049", [](ToneDetectorConfig& c) { c.hop = 2049; }, "detector hop is outside the window"},
      {"neighbourhood inside the guard", [](ToneDetectorConfig& c) { c.neighbourBins = c.guardBins - 1; },
       "detector floor window exceeds its buffer"},
      {"neighbourhood 65 beyond the guard", [](ToneDetectorConfig& c) { c.neighbourBins = c.guardBins + 65; },
       "detector floor window exceeds its buffer"},
      {"zero smoothing", [](ToneDetectorConfig& c) { c.binSmoothing = 0.0f; },
       "detector bin smoothing must be in (0, 1]"},
      {"smoothing above 1", [](ToneDetectorConfig& c) { c.binSmoothing = 1.5f; },
       "detector bin smoothing must be in (0, 1]"},
      {"NaN smoothing", [](ToneDetectorConfig& c) { c.binSmoothing = kNaN; },
       "detector bin smoothing must be in (0, 1]"},
      {"neighbourhood equal to the guard", [](ToneDetectorConfig& c) { c.neighbourBins = c.guardBins; },
       "detector floor neighbourhood must exceed its guard"},
      {"no growing persistence", [](ToneDetectorConfig& c) { c.growingPersistence = 0; },
       "detector persistence must contain frames"},
      {"sustained shorter than growing", [](ToneDetectorConfig& c) { c.sustainedPersistence = 23; },
       "detector sustained persistence must not be shorter than its growing one"},
      {"band too narrow", // bins 43 to 46 at 48 kHz, while 2 x 3 guard bins need more than 6
       [](ToneDetectorConfig& c)
       {
         c.lowHz = 1000.0f;
         c.highHz = 1100.0f;
       },
       "detector range is too narrow for its neighbourhood"},
      {"guard so wide that twice it wraps around", // 2 x 2^63 is 0 in 64 bits
       [](ToneDetectorConfig& c)
       {
         c.guardBins = kHuge;
         c.neighbourBins = kHuge + 1;
       },
       "detector range is too narrow for its neighbourhood"},
  };
  for (const auto& testCase : cases)
  {
    SCOPED_TRACE(testCase.name);
    ToneDetectorConfig config;
    testCase.change(config);
    ToneDetector detector;
    EXPECT_EQ(ConfigureError(detector, config), testCase.text);
  }
}

TEST(ToneDetectorConfigure, AcceptsTheLimitsOfEachRange)
{
  const std::pair<const char*, void (*)(ToneDetectorConfig&)> cases[] = {
      {"hop 2048", [](ToneDetectorConfig& c) { c.hop = 2048; }},
      {"hop 1", [](ToneDetectorConfig& c) { c.hop = 1; }},
      {"neighbourhood 64 beyond the guard",
       [](ToneDetectorConfig& c) { c.neighbourBins = c.guardBins + 64; }},
      {"smoothing 1", [](ToneDetectorConfig& c) { c.binSmoothing = 1.0f; }},
      {"high edge at half the rate", [](ToneDetectorConfig& c) { c.highHz = 24000.0f; }},
      {"sustained equal to growing",
       [](ToneDetectorConfig& c) { c.sustainedPersistence = c.growingPersistence; }},
  };
  for (const auto& [name, change] : cases)
  {
    SCOPED_TRACE(name);
    ToneDetectorConfig config;
    change(config);
    ToneDetector detector;
    EXPECT_EQ(ConfigureError(detector, config), "");
  }
}

TEST(ToneDetectorConfigure, ARejectedRecordLeavesTheDetectorAsItWas)
{
  ToneDetector detector;
  detector.Configure(ToneConfigForSlot(96000.0, 5));
  ToneDetectorConfig bad = ToneConfigForSlot(44100.0, 0);
  bad.sustainedPersistence = 1; // the last check before the record is adopted
  EXPECT_THROW(detector.Configure(bad), std::invalid_argument);
  EXPECT_EQ(detector.config.sampleRate, 96000.0f);
  EXPECT_EQ(detector.config.phase, 160u);
  EXPECT_EQ(detector.decimationStages, 1);
  EXPECT_EQ(detector.analysisRate, 48000.0f);
  EXPECT_EQ(detector.binLo, 4u);
  EXPECT_EQ(detector.binHi, 512u);
}

// Above 50 kHz the stream is halved until it is at most 50 kHz, and the bins are those of the analysed rate:
// the rates of the 44.1 and 48 kHz families get the bins of those two.
TEST(ToneDetectorConfigure, DerivesTheAnalysedRateAndBinsFromTheRate)
{
  struct Case
  {
    double sampleRate;
    int stages;
    std::uint64_t binLo, binHi;
  };
  // At 16 kHz the core lowers the upper edge to 7200 Hz.
  for (const Case c : {Case{48000, 0, 4, 512}, Case{44100, 0, 4, 557}, Case{88200, 1, 4, 557},
                       Case{96000, 1, 4, 512}, Case{176400, 2, 4, 557}, Case{192000, 2, 4, 512},
                       Case{384000, 3, 4, 512}, Case{50000, 0, 4, 491}, Case{16000, 0, 11, 921}})
  {
    SCOPED_TRACE(c.sampleRate);
    ToneDetector detector;
    detector.Configure(ToneConfigForSlot(c.sampleRate, 0));
    EXPECT_EQ(detector.decimationStages, c.stages);
    EXPECT_EQ(detector.analysisRate, static_cast<float>(c.sampleRate / (1 << c.stages)));
    EXPECT_EQ(detector.binLo, c.binLo);
    EXPECT_EQ(detector.binHi, c.binHi);
  }
}

TEST(FrameFft, MatchesTheDiscreteFourierTransformUpToTheLastBinAsked)
{
  const FrameFft& fft = FrameFft::Shared();
  std::mt19937 generator(7);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  std::array<float, FrameFft::kSize> input{};
  for (float& x : input)
    x = uniform(generator);
  FrameFft::Buffers data;
  for (std::size_t i = 0; i < input.size(); ++i)
  {
    data.re[i] = input[fft.bitReverse[i]];
    data.im[i] = 0.0f;
  }
  FrameFft::Buffers scalar = data;
  fft.Transform(data, 1023);

  // Butterflies one at a time with the same twiddles give the same bits: the order of a stage's
  // butterflies does not matter, and each does the same operations.
  for (std::size_t half = 1; half < FrameFft::kSize; half *= 2)
    for (std::size_t block = 0; block < FrameFft::kSize; block += 2 * half)
      for (std::size_t k = 0; k < half; ++k)
      {
        const float wr = fft.twiddleRe[half + k], wi = fft.twiddleIm[half + k];
        const std::size_t upper = block + k, lower = upper + half;
        const float tr = wr * scalar.re[lower] - wi * scalar.im[lower];
        const float ti = wr * scalar.im[lower] + wi * scalar.re[lower];
        scalar.re[lower] = scalar.re[upper] - tr;
        scalar.im[lower] = scalar.im[upper] - ti;
        scalar.re[upper] = scalar.re[upper] + tr;
        scalar.im[upper] = scalar.im[upper] + ti;
      }
  for (std::size_t k = 0; k < FrameFft::kSize / 2; ++k)
  {
    ASSERT_EQ(std::bit_cast<std::uint32_t>(data.re[k]), std::bit_cast<std::uint32_t>(scalar.re[k])) << k;
    ASSERT_EQ(std::bit_cast<std::uint32_t>(data.im[k]), std::bit_cast<std::uint32_t>(scalar.im[k])) << k;
  }

  constexpr std::size_t n = FrameFft::kSize;
  for (const std::size_t k : {0u, 1u, 2u, 3u, 5u, 100u, 511u, 512u, 1022u, 1023u})
  {
    std::complex<double> expected = 0.0;
    for (std::size_t t = 0; t < n; ++t)
      expected +=
          static_cast<double>(input[t]) * std::polar(1.0, -tone_test::kTwoPi * double(t * k % n) / double(n));
    SCOPED_TRACE(k);
    // Single-precision butterflies over 11 stages on values of size about sqrt(2048).
    EXPECT_NEAR(data.re[k], expected.real(), 2e-3);
    EXPECT_NEAR(data.im[k], expected.imag(), 2e-3);
  }
}

// Counts of pushed samples on which a frame was analysed (for a hop of at least 2).
std::vector<std::int64_t> AnalysisSamples(ToneDetector& detector, const std::vector<float>& samples)
{
  std::vector<std::int64_t> analysed;
  for (std::size_t i = 0; i < samples.size(); ++i)
  {
    detector.PushSample(samples[i]);
    if (detector.frameReady && detector.hopRemaining == detector.config.hop - 1)
      analysed.push_back(static_cast<std::int64_t>(i + 1));
  }
  return analysed;
}

TEST(ToneDetectorFraming, FirstFrameWaitsForAFullRingAndThePhase)
{
  for (const int slot : {0, 15})
  {
    SCOPED_TRACE(slot);
    ToneDetector detector;
    detector.Configure(ToneConfigForSlot(48000.0, slot)); // slot 15: phase 480
    const auto analysed = AnalysisSamples(detector, tone_test::Sine(48000.0, 0.1, 1000.0));
    const std::int64_t first = slot == 0 ? 2048 : 2528;
    ASSERT_GE(analysed.size(), 3u);
    EXPECT_EQ(analysed[0], first);
    EXPECT_EQ(analysed[1], first + 512);
    EXPECT_EQ(analysed[2], first + 1024);
  }
}

TEST(ToneDetectorFraming, NonFiniteSamplesAreNotCounted)
{
  const auto clean = tone_test::Sine(48000.0, 0.1, 1000.0);
  std::vector<float> dirty;
  std::vector<std::int64_t> finiteCountAt; // finite samples so far, per pushed sample
  std::int64_t finite = 0;
  for (std::size_t i = 0; i < clean.size(); ++i)
  {
    if (i % 100 == 0)
    {
      dirty.push_back(i % 200 == 0 ? std::numeric_limits<float>::quiet_NaN()
                                   : std::numeric_limits<float>::infinity());
      finiteCountAt.push_back(finite);
    }
    dirty.push_back(clean[i]);
    finiteCountAt.push_back(++finite);
  }
  ToneDetector reference;
  ToneDetector tested;
  reference.Configure(ToneConfigForSlot(48000.0, 3));
  tested.Configure(ToneConfigForSlot(48000.0, 3));
  const auto expected = AnalysisSamples(reference, clean);
  auto analysed = AnalysisSamples(tested, dirty);
  for (auto& sample : analysed)
    sample = finiteCountAt[static_cast<std::size_t>(sample - 1)];
  // A dropped sample right after an analysis leaves the state as it was, so that analysis shows twice.
  analysed.erase(std::unique(analysed.begin(), analysed.end()), analysed.end());
  EXPECT_EQ(analysed, expected);
  EXPECT_EQ(tested.frameRms, reference.frameRms);
}

TEST(ToneDetectorFraming, ResetStartsOverExactlyAsAfterConfigure)
{
  const auto tone = tone_test::Sine(48000.0, 0.5, 2000.0);
  ToneDetector detector;
  detector.Configure(ToneConfigForSlot(48000.0, 9));
  const auto first = tone_test::Push(detector, tone);
  ASSERT_TRUE(first.raisedAtEnd);
  detector.Reset();
  EXPECT_FALSE(detector.toneDetected);
  EXPECT_EQ(detector.runLength, 0u);
  const auto again = tone_test::Push(detector, tone);
  EXPECT_EQ(again.firstRaised, first.firstRaised);
  EXPECT_EQ(again.raisedSamples, first.raisedSamples);
}

// Sets one frame's spectrum (floorOf(k) in every analysed bin, then the listed bins) and decides on it, as
// the last sample of a hop would.
class InjectedSpectrum : public ::testing::Test
{
protected:
  void Configure(double sampleRate, ToneDetectorConfig config)
  {
    config.sampleRate = static_cast<float>(sampleRate);
    detector.Configure(config);
  }

  void SetSpectrum(const std::vector<std::pair<std::uint64_t, double>>& bins)
  {
    for (std::uint64_t k = detector.binLo; k <= detector.binHi; ++k)
      detector.power[k] = floorOf(k);
    for (const auto& [k, p] : bins)
      detector.power[k] = p;
  }

  void Decide(const std::vector<std::pair<std::uint64_t, double>>& bins, float rms = 0.1f)
  {
    SetSpectrum(bins);
    detector.frameRms = rms;
    detector.StartProminence();
    detector.DecideFrame();
  }

  // Frames decided on the same spectrum until the flag rises; the run frame on which it rose, or 0.
  std::uint64_t RunFrameOfDetection(const std::vector<std::pair<std::uint64_t, double>>& bins,
                                    int maxFrames = 200)
  {
    for (int i = 0; i < maxFrames; ++i)
    {
      Decide(bins);
      if (detector.toneDetected) return detector.runLength;
    }
    return 0;
  }

  static constexpr double kFloor = 1e-6;
  static constexpr double kStrong = kFloor * 1e7; // 70 dB prominence
  static constexpr double kMedium = kFloor * 1e5; // 50 dB: prominent, not strong
  std::function<double(std::uint64_t)> floorOf = [](std::uint64_t) { return kFloor; };
  ToneDetector detector;
};

TEST_F(InjectedSpectrum, PersistenceDependsOnStrengthAndOnset)
{
  Configure(48000.0, {});
  // The first frame after a reset cannot rise, so the onset stays incomplete.
  EXPECT_EQ(RunFrameOfDetection({{100, kStrong}}), 8u);
  detector.Reset();
  EXPECT_EQ(RunFrameOfDetection({{100, kMedium}}), 96u);

  // After one frame without a peak every one of the first 8 run frames rises over the smoothed power.
  detector.Reset();
  Decide({});
  EXPECT_EQ(RunFrameOfDetection({{100, kMedium}}), 24u);

  // A dip that is still prominent but no longer rises leaves the onset incomplete.
  detector.Reset();
  Decide({});
  const double peak = kFloor * 1e6; // 60 dB
  std::uint64_t detectedAt = 0;
  for (int frame = 1; frame <= 120 && detectedAt == 0; ++frame)
  {
    Decide({{100, frame == 5 ? kFloor * 4e4 : peak}}); // 46 dB, 3 dB under the smoothed power
    ASSERT_EQ(detector.runLength, static_cast<std::uint64_t>(frame));
    if (detector.toneDetected) detectedAt = detector.runLength;
  }
  EXPECT_EQ(detectedAt, 96u);
}

TEST_F(InjectedSpectrum, PeaksInThePitchTrackBandNeedSeventeenFrames)
{
  Configure(48000.0, {});
  // At 48 kHz bins 11 (258 Hz) to 46 (1078 Hz) lie in the band from 250 Hz up to 1100 Hz.
  for (const auto& [bin, frames] :
       {std::pair<std::uint64_t, std::uint64_t>{10, 8}, {11, 17}, {46, 17}, {47, 8}})
  {
    SCOPED_TRACE(bin);
    detector.Reset();
    EXPECT_EQ(RunFrameOfDetection({{bin, kStrong}}), frames);
  }
}

TEST_F(InjectedSpectrum, PitchTrackWantsASteadyPitchOrAnEmptyOctave)
{
  struct Case
  {
    const char* name;
    bool jitter;     // refined position alternating by 0.04 bins, about 3.5 cents at bin 20
    bool octaveBump; // -35 dB at twice the peak bin: too loud for a pure tone, too quiet to be harmonic
    std::uint8_t mode;
    bool detected;
  };
  for (const Case c :
       {Case{"clean", false, false, 1, true}, Case{"jitter only", true, false, 1, true},
        Case{"octave only", false, true, 1, true}, Case{"jitter and octave", true, true, 1, false},
        Case{"both needed, clean", false, false, 0, true},
        Case{"both needed, octave", false, true, 0, false}})
  {
    SCOPED_TRACE(c.name);
    ToneDetectorConfig config;
    config.pitchTrackMode = c.mode;
    Configure(48000.0, config);
    bool everDetected = false;
    for (int frame = 0; frame < 60; ++frame)
    {
      const double side = frame % 2 == 0 ? 1.04 : 0.96; // log-power steps of the two side bins
      std::vector<std::pair<std::uint64_t, double>> bins{{20, kStrong}};
      if (c.jitter)
        bins.insert(bins.end(), {{19, kStrong * std::exp(-side)}, {21, kStrong * std::exp(side - 2.0)}});
      if (c.octaveBump) bins.push_back({40, kStrong * std::pow(10.0, -3.5)});
      Decide(bins);
      ASSERT_EQ(detector.runLength, static_cast<std::uint64_t>(frame + 1));
      everDetected = everDetected || detector.toneDetected;
    }
    EXPECT_EQ(everDetected, c.detected);
  }
}

TEST_F(InjectedSpectrum, QuietFramesAndPitchJumpsBreakTheRun)
{
  Configure(48000.0, {});
  ASSERT_EQ(RunFrameOfDetection({{100, kStrong}}), 8u);

  Decide({{100, kStrong}}, 0.002f); // below the least frame RMS of 0.003
  EXPECT_FALSE(detector.toneDetected);
  EXPECT_EQ(detector.runLength, 0u);
  EXPECT_EQ(RunFrameOfDetection({{100, kStrong}}), 8u);

  Decide({{103, kStrong}}); // 3 bins: still the same run, whose smoothed position moves to 101.5
  EXPECT_TRUE(detector.toneDetected);
  EXPECT_EQ(detector.runLength, 9u);

  Decide({{105, kStrong}}); // 3.5 bins from the smoothed position: a new run
  EXPECT_FALSE(detector.toneDetected);
  EXPECT_EQ(detector.runLength, 1u);
  EXPECT_EQ(detector.smoothedPitch, 105.0f);

  Decide({{105, kFloor * 1e4}}); // 40 dB: not prominent
  EXPECT_EQ(detector.runLength, 0u);
}

TEST_F(InjectedSpectrum, TheLowestOfEquallyProminentBinsIsThePeak)
{
  Configure(48000.0, {});
  Decide({{250, kStrong}, {100, kStrong}, {170, kStrong}}); // none an overtone of another
  EXPECT_EQ(detector.runLength, 1u);
  EXPECT_EQ(detector.smoothedPitch, 100.0f);
}

TEST_F(InjectedSpectrum, AStrongSubharmonicMeansThePeakIsAnOvertone)
{
  // A loud, noisy region below bin 75 hides the subharmonic's own prominence, so bin 100 stays the peak.
  floorOf = [](std::uint64_t k) { return k < 75 ? 1e-4 : 1e-9; };
  const double peak = 1e-3; // 60 dB over its floor
  struct Case
  {
    std::uint64_t bin;
    double ratio;
    bool isolated;
  };
  // Half of 100 is 50, a third 33 (33.3 rounded).
  for (const Case c : {Case{50, 2.5, false}, Case{52, 2.5, false}, Case{48, 2.5, false}, Case{53, 2.5, true},
                       Case{50, 1.5, true}, Case{33, 2.5, false}, Case{35, 2.5, false}, Case{36, 2.5, true}})
  {
    SCOPED_TRACE(testing::Message() << "bin " << c.bin << " ratio " << c.ratio);
    Configure(48000.0, {});
    Decide({{100, peak}, {c.bin, c.ratio * peak}});
    EXPECT_EQ(detector.runLength, c.isolated ? 1u : 0u);
  }
}

TEST_F(InjectedSpectrum, TwoLoudOvertonesMakeThePeakHarmonic)
{
  Configure(48000.0, {});
  const double peak = kStrong;
  const double at20 = peak * 1e-2; // -20 dB
  const double at35 = peak * std::pow(10.0, -3.5);
  struct Case
  {
    const char* name;
    std::vector<std::pair<std::uint64_t, double>> overtones;
    bool harmonic;
  };
  const Case cases[] = {
      {"none", {}, false},
      {"octave only", {{200, at20}}, false},
      {"second and fifth", {{200, at20}, {500, at20}}, true},
      {"within the tolerance", {{202, at20}, {298, at20}}, true},
      {"beyond the tolerance", {{203, at20}, {297, at20}}, false},
      {"too quiet", {{200, at35}, {300, at35}}, false},
      {"sixth is not examined", {{200, at20}, {600, at20}}, false},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    SetSpectrum(c.overtones);
    detector.power[100] = peak;
    EXPECT_EQ(detector.HasHarmonicSupport(100), c.harmonic);
  }
  // Above half the analysed range no overtone can be examined.
  SetSpectrum({{300, peak}});
  std::fill(detector.power.begin() + 301, detector.power.begin() + 513, peak);
  EXPECT_FALSE(detector.HasHarmonicSupport(300));
}

TEST_F(InjectedSpectrum, RefinePeakInterpolatesOnlyAnInnerMaximum)
{
  Configure(48000.0, {}); // bins 4 to 512
  struct Case
  {
    const char* name;
    std::uint64_t k;
    double a, b, c;
    float expected;
  };
  const double e = std::exp(1.0);
  for (const Case c :
       {Case{"range start", 4, 1, 4, 1, 4.0f}, Case{"range end", 512, 1, 4, 1, 512.0f},
        Case{"larger neighbour", 100, 5, 4, 1, 100.0f}, Case{"flat", 100, 2, 2, 2, 100.0f},
        Case{"symmetric", 100, 1, 4, 1, 100.0f},
        // log powers -1, 0, -3: vertex at 0.5 x 2 / -4 bins
        Case{"leaning down", 100, 1 / e, 1, 1 / (e * e * e), 99.75f},
        Case{"equal left neighbour", 100, 3, 3, 1, 99.5f}, Case{"empty", 100, 0, 0, 0, 100.0f}})
  {
    SCOPED_TRACE(c.name);
    SetSpectrum({{c.k - 1, c.a}, {c.k, c.b}, {c.k + 1, c.c}});
    EXPECT_FLOAT_EQ(detector.RefinePeak(c.k), c.expected);
  }
}

TEST_F(InjectedSpectrum, ProminenceAtTheRangeEdgeUsesOnlyBinsInside)
{
  Configure(48000.0, {}); // bins 4 to 512
  SetSpectrum({{512, kStrong}});
  // Bins above the range are never analysed; were they read, they would lift the median to 1.
  std::fill(detector.power.begin() + 513, detector.power.end(), 1.0);
  detector.StartProminence();
  detector.UpdateProminence(detector.binHi + 1);
  EXPECT_EQ(detector.peakBin, 512u);
  EXPECT_FLOAT_EQ(detector.peakProminenceDb, 70.0f);
  EXPECT_EQ(detector.nextProminenceBin, 513u);
}

// The prominence work is done a few bins at a time over the hop, and only bins that can reach the threshold
// get their median. Whenever the frame's peak reaches the threshold it must be exactly the bin, and the
// prominence, that the median of every bin's neighbours gives (the lowest bin of equals), however the work is
// cut up; otherwise it must fall short too. Ties and range edges included.
TEST_F(InjectedSpectrum, ThePeakIsTheMostProminentBinByTheMediansOfItsNeighbours)
{
  std::mt19937 generator(3);
  std::uniform_int_distribution<int> level(0, 40); // coarse levels, so that ties are common
  std::uniform_int_distribution<std::uint64_t> chunk(1, 40);
  struct Case
  {
    double sampleRate;
    std::uint64_t guardBins, neighbourBins;
  };
  int prominentFrames = 0;
  int shortFrames = 0;
  for (const Case c :
       {Case{48000, 3, 24}, Case{192000, 3, 24}, Case{44100, 0, 64}, Case{96000, 10, 11}, Case{48000, 1, 65}})
  {
    // These levels make peaks of 45 to 95 dB, so the higher thresholds leave many frames short.
    for (const float threshold : {-1000.0f, 0.0f, 45.0f, 55.0f, 60.0f, 70.0f})
    {
      SCOPED_TRACE(testing::Message() << c.sampleRate << " Hz, guard " << c.guardBins << ", outer "
                                      << c.neighbourBins << ", threshold " << threshold);
      ToneDetectorConfig config;
      config.guardBins = c.guardBins;
      config.neighbourBins = c.neighbourBins;
      config.minProminenceDb = threshold;
      Configure(c.sampleRate, config);
      for (int frame = 0; frame < 20; ++frame)
      {
        for (std::uint64_t k = detector.binLo; k <= detector.binHi; ++k)
          detector.power[k] = std::pow(10.0, level(generator) / 4.0) * 1e-6;
        detector.StartProminence();
        while (detector.nextProminenceBin <= detector.binHi)
          detector.UpdateProminence(detector.nextProminenceBin + chunk(generator));

        std::uint64_t peak = detector.binLo;
        float peakDb = ToneDetector::kNoProminenceDb;
        for (std::uint64_t k = detector.binLo; k <= detector.binHi; ++k)
        {
          std::vector<double> neighbours;
          for (std::uint64_t j = detector.binLo; j <= detector.binHi; ++j)
          {
            const std::uint64_t distance = j > k ? j - k : k - j;
            if (distance > c.guardBins && distance <= c.neighbourBins)
              neighbours.push_back(detector.power[j]);
          }
          std::sort(neighbours.begin(), neighbours.end());
          const double median = neighbours[neighbours.size() / 2];
          const float prominence = 10.0f * std::log10(static_cast<float>(detector.power[k] / median));
          if (prominence > peakDb)
          {
            peakDb = prominence;
            peak = k;
          }
        }
        if (peakDb >= threshold)
        {
          ++prominentFrames;
          ASSERT_EQ(detector.peakBin, peak);
          ASSERT_EQ(detector.peakProminenceDb, peakDb);
        }
        else
        {
          ++shortFrames;
          ASSERT_LT(detector.peakProminenceDb, threshold);
        }
      }
    }
  }
  // Both outcomes were seen often.
  EXPECT_GT(prominentFrames, 50);
  EXPECT_GT(shortFrames, 50);
}

// With a lower edge of 10 Hz the range starts at bin 1, so the searches around low bins reach below bin 0 if
// their subtractions wrap around.
TEST_F(InjectedSpectrum, SearchesNearBinZeroStayInsideTheSpectrum)
{
  ToneDetectorConfig lowEdge;
  lowEdge.lowHz = 10.0f;
  Configure(48000.0, lowEdge); // bins 1 to 512
  ASSERT_EQ(detector.binLo, 1u);
  SetSpectrum({{1, 5.0}, {3, 7.0}});
  EXPECT_EQ(detector.MaxPowerNear(0), 5.0);
  EXPECT_EQ(detector.MaxPowerNear(1), 7.0);
  EXPECT_EQ(detector.MaxPowerNear(2), 7.0);
  EXPECT_EQ(detector.MaxPowerNear(512), kFloor);
  EXPECT_EQ(detector.MaxPowerNear(511), kFloor);

  // Subharmonic searches around bins 1 and 2, neighbourhoods reaching below bin 0. A peak in bin 1 finds
  // itself within the tolerance of its own overtones 2 and 3, so it counts as harmonic.
  for (const auto& [peakBin, isolated] : {std::pair<std::uint64_t, bool>{1, false}, {2, true}, {3, true}})
  {
    SCOPED_TRACE(peakBin);
    detector.Reset();
    Decide({{peakBin, kStrong}});
    EXPECT_EQ(detector.runLength, isolated ? 1u : 0u);
    EXPECT_EQ(detector.smoothedPitch, static_cast<float>(peakBin));
  }
}

} // namespace
} // namespace kestrovanmixer::dsp
