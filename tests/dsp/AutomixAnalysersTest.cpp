/*
 * Tests for the automix core's setup and sample processing, and for three analysers it is built
 * from: FloorTracker, LevelFollower and LevelRider. Most tests build an AutomixCore through the
 * fixtures' Member, which gives it a slot in a GroupTable. They then feed it signal or call a
 * single method and read the core's public fields. Timing is counted in ticks, which are control
 * periods of periodSamples samples (48 at 48 kHz), so many expected values are tick counts derived
 * from seconds. Several tests set fields directly before running, to reach a state quickly.
 */
#include "dsp/AutomixCore.h"
#include "dsp/FloorTracker.h"
#include "dsp/LevelFollower.h"
#include "dsp/LevelRider.h"

#include "AutomixTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

using namespace kestrovanmixer::dsp;
using kestrovanmixer::dsp::fixtures::Member;
namespace fixtures = kestrovanmixer::dsp::fixtures;

// Each row gives a rate and the tick counts it should produce. The 48 kHz row has 1 ms periods, so
// its counts amount to 0.25 s, 2 s and 0.05 s. At 44.1 kHz a period is 44 samples, about 0.998 ms,
// and those times come to 250.6 and 50.1 ticks; the row expects them rounded up. In every row
// warmTicks is eight times segmentTicks.
TEST(AutomixConfigure, TickAndFloorTrackerTimingFollowTheSampleRate)
{
  struct Case
  {
    double rate;
    int periodSamples;
    int segmentTicks;
    int warmTicks;
    int holdTicks;
  };
  for (const Case c :
       {Case{48000, 48, 250, 2000, 50}, Case{44100, 44, 251, 2008, 51}, Case{96000, 96, 250, 2000, 50}})
  {
    SCOPED_TRACE(c.rate);
    auto core = std::make_unique<AutomixCore>();
    core->Configure(c.rate, 0, AutomixConfig{});
    // periodSeconds is the exact period length, 44/44100 s at 44.1 kHz rather than 1 ms.
    EXPECT_EQ(core->periodSamples, c.periodSamples);
    EXPECT_DOUBLE_EQ(core->periodSeconds, c.periodSamples / c.rate);
    for (const FloorTracker* t : {&core->bandFloor, &core->fullBandFloor})
    {
      EXPECT_EQ(t->segmentTicks, c.segmentTicks);
      EXPECT_EQ(t->warmTicks, c.warmTicks);
      EXPECT_EQ(t->holdTicks, c.holdTicks);
      // A freshly configured tracker starts with its whole hold still to run.
      EXPECT_EQ(t->holdRemaining, c.holdTicks);
    }
  }
}

TEST(AutomixConfigure, DetectionBandStaysBelowNyquist)
{
  auto core = std::make_unique<AutomixCore>();
  core->Configure(8000, 0, AutomixConfig{});
  // At 8 kHz the detection low-pass has to sit at 3920 Hz, 80 Hz under the 4 kHz Nyquist
  // frequency. The expected section is built the same way and compared coefficient by coefficient.
  const BiquadSection expected = BiquadSection::LowPass(3920.0, 0.541196100146197, 8000.0);
  // Section 2 of both detectors' chains is compared with the low-pass, so both chains follow the
  // rate.
  EXPECT_DOUBLE_EQ(core->filters[0][2].b0, expected.b0);
  EXPECT_DOUBLE_EQ(core->filters[1][2].a1, expected.a1);

  // At 48 kHz the band passes 1 kHz whole and keeps 50 Hz and 15 kHz well down.
  core->Configure(48000, 0, AutomixConfig{});
  // Plays one second of a sine through the chain and keeps the peak of the second half only, once
  // the filter has settled. The peak is given in dB, so an output peak of 1.0 gives 0 dB.
  auto gainAt = [&](double hz)
  {
    // A copy of the first chain, so measuring leaves the core's own filter state untouched.
    auto sections = core->filters[0];
    double peak = 0.0;
    for (int i = 0; i < 48000; ++i)
    {
      double x = std::sin(2.0 * std::numbers::pi * hz * i / 48000.0);
      for (BiquadSection& s : sections)
        x = s.Process(x);
      if (i > 24000) peak = std::max(peak, std::abs(x));
    }
    return 20.0 * std::log10(peak);
  };
  EXPECT_NEAR(gainAt(1000.0), 0.0, 0.1);
  // 150 Hz is the band's low -3 dB edge.
  EXPECT_NEAR(gainAt(150.0), -3.0, 0.1) << "Butterworth edge";
  EXPECT_LT(gainAt(50.0), -35.0);
  EXPECT_LT(gainAt(15000.0), -35.0);
}

// At a 0.001 tick, the 0.05 hold covers the first 50 updates, which pass straight through. After
// 10000 ticks the floor sits at -40 dB. A rise to -20 dB is then ignored for about 2000 ticks (2
// s) and at most 2250, while a later fall back to -40 dB is taken at once.
TEST(FloorTracker, FollowsAFallAtOnceAndARiseOnlyAfterAWholeWindow)
{
  FloorTracker t;
  t.Configure(0.001, 2.0, 2.0, 0.05);
  for (int i = 0; i < 50; ++i)
  {
    t.Update(-30.0f - static_cast<float>(i));
    EXPECT_EQ(t.floorDb, -30.0f - static_cast<float>(i)) << "passes through while holding";
  }
  for (int i = 0; i < 10000; ++i)
    t.Update(-40.0f);
  int ticksAtOldFloor = 0;
  // The 5000 bound ends the loop if the floor never rises, so the test fails instead of hanging.
  while (t.floorDb == -40.0f && ticksAtOldFloor < 5000)
  {
    t.Update(-20.0f);
    ++ticksAtOldFloor;
  }
  EXPECT_GE(ticksAtOldFloor, 2000);
  EXPECT_LE(ticksAtOldFloor, 2250);
  EXPECT_EQ(t.floorDb, -20.0f);
  t.Update(-40.0f);
  EXPECT_EQ(t.floorDb, -40.0f) << "a fall is followed at the first tick";
}

TEST(LevelFollower, MovesOnlyWhileTheGateIsOpenAndTakesNonFiniteAsZero)
{
  LevelFollower f;
  f.Configure(LevelFollowerConfig{48000, 0.15f, 0.5f, 0.15f, -96, 0.001f, 0.15f});
  // With 0.5 as the second argument nothing is counted or averaged; the runs with 1.0 below let it
  // move.
  for (int i = 0; i < 1000; ++i)
    f.Update(0.5f, 0.5f);
  EXPECT_EQ(f.count, 0u);
  EXPECT_EQ(f.meanSquare, 0.0f);

  for (int i = 0; i < 48000; ++i)
    f.Update(0.5f, 1.0f);
  EXPECT_TRUE(f.IsValid());
  // A constant 0.5 has a mean square of 0.25, which is about -6.02 dB, written here as
  // 20·log10(0.5).
  EXPECT_NEAR(f.MeanSquareDb(), 20.0 * std::log10(0.5), 0.01);
  const float before = f.meanSquare;
  // NaN and infinity are taken as zero, so the mean square falls a little instead of turning
  // non-finite.
  f.Update(std::numeric_limits<float>::quiet_NaN(), 1.0f);
  f.Update(std::numeric_limits<float>::infinity(), 1.0f);
  EXPECT_TRUE(std::isfinite(f.meanSquare));
  EXPECT_LT(f.meanSquare, before);
}

TEST(LevelRider, FrozenRiderHoldsAgainstARiseButFollowsAFall)
{
  LevelRider r;
  r.Configure(48000.0f);
  r.currentDb = -2.0f;
  r.desiredDb = 3.0f;
  r.freeze = true;
  // The desired level is 5 dB above the current one while frozen, so 0.1 s of updates leaves
  // currentDb exactly where it was.
  for (int i = 0; i < 4800; ++i)
    r.Update(1.0f);
  EXPECT_EQ(r.currentDb, -2.0f);
  EXPECT_LE(r.outDb, 0.0f);

  // With the desired level below the current one, the frozen rider still falls.
  r.desiredDb = -5.0f;
  for (int i = 0; i < 4800; ++i)
    r.Update(1.0f);
  EXPECT_LT(r.currentDb, -2.5f);
  // 4800 samples at 48 kHz are 0.1 s, so at 24 dB/s the drop is at most 2.4 dB and currentDb may
  // not go below -4.4 dB.
  EXPECT_GE(r.currentDb, -2.0f - 0.1f * 24.0f - 1e-3f) << "at most 24 dB per second";
}

TEST(AutomixProcess, TicksFallOnTheSameSampleCountWhateverTheBlockSize)
{
  GroupTable table;
  Member m(table, 48000);
  // Baseline, so any ticks made while the Member was set up do not count.
  const uint64_t ticks = m.core->tickCount;
  // 100 samples at 48 per period end two periods and leave 4 counted. 43 more make 47, still
  // short, and one more completes the third period.
  m.Run(100, -40);
  EXPECT_EQ(m.core->tickCount - ticks, 2u);
  EXPECT_EQ(m.core->sampleCounter, 4);
  m.Run(43, -40);
  EXPECT_EQ(m.core->tickCount - ticks, 2u);
  m.Run(1, -40);
  EXPECT_EQ(m.core->tickCount - ticks, 3u);
}

// Under the host's bypass a block of any length a host may pass counts its control periods as
// processing does: a partly counted period carries over, and one block of the longest length still
// counts every period in it.
TEST(AutomixProcess, ABypassedBlockOfAnyLengthCountsItsPeriods)
{
  struct Case
  {
    int counted, frames;
    uint64_t periods;
    int32_t left;
  };
  // Rows traced with 48-sample periods: 47 frames end no period, and 47 counted plus 1 ends one
  // and leaves 0. 100 frames end two with 4 left, and a negative length counts nothing and keeps
  // the 4. INT_MAX frames are 44739242 periods with 31 left. With 47 already counted the total
  // 2147483694 lies beyond INT_MAX, yet the row expects 44739243 periods with 30 left.
  const Case cases[] = {
      {0, 47, 0, 47},
      {47, 1, 1, 0},
      {0, 100, 2, 4},
      {4, -5, 0, 4},
      {0, INT_MAX, 44739242, 31},
      {47, INT_MAX, 44739243, 30},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.counted << " counted, " << c.frames << " frames");
    GroupTable table;
    Member m(table, 48000);
    ASSERT_EQ(m.core->periodSamples, 48);
    m.core->sampleCounter = c.counted;
    const uint64_t ticks = m.core->tickCount;
    m.core->FollowGroup(c.frames, m.view);
    EXPECT_EQ(m.core->tickCount - ticks, c.periods);
    EXPECT_EQ(m.core->sampleCounter, c.left);
    // blockTicked is set exactly when the block ended at least one period.
    EXPECT_EQ(m.core->blockTicked, c.periods > 0);
  }
}

TEST(AutomixProcess, ResultsDoNotDependOnTheHostBlockSize)
{
  // The same 1.5 s of a quiet room with a talker starting after 0.4 s, in blocks of each size.
  std::vector<double> input(72000);
  // A fixed seed gives every block size the same input: 19200 samples (0.4 s) at -70 dB, then -25
  // dB up to 72000 samples (1.5 s).
  fixtures::Noise noise(7);
  for (std::size_t i = 0; i < input.size(); ++i)
    input[i] = noise.Sample(i < 19200 ? -70.0 : -25.0);

  std::vector<double> reference;
  // 441 is not a multiple of 48, so periods end inside blocks. Every run must still match the
  // first one bit for bit.
  for (int blockSize : {1, 32, 441, 512})
  {
    SCOPED_TRACE(blockSize);
    GroupTable table;
    Member m(table, 48000);
    AutomixCore* core = m.core.get();
    std::vector<double> output = input;
    for (std::size_t at = 0; at < output.size(); at += blockSize)
    {
      double* channel = output.data() + at;
      // The last block is shorter when the size does not divide 72000.
      const int frames = static_cast<int>(std::min<std::size_t>(blockSize, output.size() - at));
      // Input and output point at the same buffer, so the core works in place.
      core->Process(&channel, &channel, 1, frames, m.view);
    }
    if (reference.empty())
      reference = output;
    else
      EXPECT_EQ(output, reference);
  }
}

TEST(AutomixProcess, DetectionSumsAllButTheFirstChannelIntoTheSecondDetector)
{
  // One sample of each channel count: detectPower starts from 0, so it is ms times its coefficient.
  const double samples[4] = {0.5, -0.25, 0.125, 0.75};
  for (int n : {1, 2, 4})
  {
    SCOPED_TRACE(n);
    GroupTable table;
    Member m(table, 48000);
    AutomixCore* core = m.core.get();
    double data[4] = {samples[0], samples[1], samples[2], samples[3]};
    double* channels[4] = {&data[0], &data[1], &data[2], &data[3]};

    // Copies of the chains in their state before Process, so the values filtered by hand match the
    // core's first sample.
    auto band = core->filters[0];
    auto filtered = [&band](double x)
    {
      for (BiquadSection& s : band)
        x = s.Process(x);
      return x;
    };
    const double y0 = filtered(samples[0]);
    band = core->filters[1];
    double second = 0.0;
    // The second detector gets the sum of channels 1 to n-1: for n = 4 that is -0.25 + 0.125 +
    // 0.75 = 0.625, and for n = 1 it gets nothing.
    for (int k = 1; k < n; ++k)
      second += samples[k];
    const double y1 = n > 1 ? filtered(second) : 0.0;
    // The two filtered powers are summed and divided by the channel count.
    const double ms = (y0 * y0 + y1 * y1) / n;

    core->Process(channels, channels, n, 1, m.view);
    EXPECT_DOUBLE_EQ(core->detectPower, ms * core->powerSmoothingCoef);
  }
}

TEST(AutomixProcess, LevelGateOpensAboveTheVoiceFloorAndClosesThreeDbBelow)
{
  GroupTable table;
  Member m(table, 48000);
  m.core->settings.voiceFloorDb = -50.0f;
  struct Step
  {
    double levelDb;
    bool open;
  };
  // With the voice floor at -50 dB: -60 keeps the gate shut, -45 opens it, and -52 keeps it open,
  // being within 3 dB. -53.3 is more than 3 dB under and shuts it, -52 then stays shut because it
  // is below the floor, and -49 opens it again.
  for (const Step s : {Step{-60, false}, Step{-45, true}, Step{-52, true}, Step{-53.3, false},
                       Step{-52, false}, Step{-49, true}})
  {
    SCOPED_TRACE(s.levelDb);
    m.RunFor(0.5, s.levelDb);
    EXPECT_EQ(m.core->levelGate, s.open);
  }
  // With autoNoiseFloor set the gate stays open even at -90 dB.
  m.core->settings.autoNoiseFloor = true;
  m.RunFor(0.01, -90);
  EXPECT_TRUE(m.core->levelGate) << "with Auto Noise Floor the gate stays open";
}

TEST(AutomixProcess, EveryLevelStaysFiniteForSilenceSquareDcAndDenormalInput)
{
  struct Case
  {
    const char* what;
    double (*sample)(int i);
  };
  // Each signal runs in mono and stereo for 300 blocks of 480 frames, 3 s at 48 kHz.
  const Case cases[] = {
      {"silence", [](int) { return 0.0; }},
      {"full-scale square", [](int i) { return (i / 24) % 2 == 0 ? 1.0 : -1.0; }},
      {"DC", [](int) { return 1.0; }},
      {"denormal",
       [](int i) { return (i % 2 == 0 ? 1.0 : -1.0) * std::numeric_limits<double>::denorm_min() * 7; }},
      {"smallest normal float",
       [](int i) { return (i % 2 == 0 ? 1.0 : -1.0) * std::numeric_limits<float>::min(); }},
  };
  for (const Case& c : cases)
  {
    for (int channels : {1, 2})
    {
      SCOPED_TRACE(std::string(c.what) + (channels == 1 ? " mono" : " stereo"));
      GroupTable table;
      Member m(table, 48000, channels);
      // With ride at 6, gainDb is expected to stay between -10 and +6 dB.
      m.core->settings.ride = 6.0f; // keep the rider busy as well
      for (int block = 0; block < 300; ++block)
      {
        // Fill readies 480 frames per channel; the loop then overwrites each sample with the
        // case's signal.
        m.Fill(480, -200.0);
        for (auto& b : m.buffers)
          for (int i = 0; i < 480; ++i)
            b[i] = c.sample(block * 480 + i);
        m.Process();
        for (auto& b : m.buffers)
          for (double x : b)
            ASSERT_TRUE(std::isfinite(x));
      }
      const AutomixCore& core = *m.core;
      for (float v : {core.ownState.levelDb, core.ownState.floorDb, core.bandFloor.slowFloorDb,
                      core.fullBandFloor.floorDb, core.gainDb, core.rideShownDb, core.share.shareDb,
                      core.belowFloor, core.rider.outDb, core.rider.speechDb,
                      core.speechFollower.MeanSquareDb(), core.fullBandFollower.MeanSquareDb()})
        EXPECT_TRUE(std::isfinite(v));
      EXPECT_TRUE(std::isfinite(core.linearGain));
      EXPECT_GE(core.gainDb, -10.0f - 1e-3f);
      EXPECT_LE(core.gainDb, 6.0f + 1e-3f);
    }
  }
}

TEST(AutomixProcess, BypassGlidesTheGainToUnityAndPublishesInactive)
{
  GroupTable table;
  Member m(table, 48000);
  m.core->gainDb = -10.0f;
  // Kept consistent with -10 dB: 10^(-10/20) = 10^-0.5 ≈ 0.316.
  m.core->linearGain = std::pow(10.0, -0.5);
  m.core->settings.active = false;
  m.RunFor(0.005, -40); // one time constant
  // After one 5 ms time constant an exponential glide from -10 dB reaches -10·e^-1 ≈ -3.68 dB. A
  // further 0.1 s, 20 time constants, leaves it at 0 within 1e-3.
  EXPECT_NEAR(m.core->gainDb, -10.0 * std::exp(-1.0), 0.05);
  m.RunFor(0.1, -40);
  EXPECT_NEAR(m.core->gainDb, 0.0, 1e-3);
  EXPECT_NEAR(m.core->linearGain, 1.0, 1e-3);
  MemberState published;
  uint32_t generation = 0;
  // The member's published state reports inactive, and the core follows no leader.
  ASSERT_TRUE(table.ReadMemberState(m.slot, published, generation));
  EXPECT_FALSE(published.active);
  EXPECT_EQ(m.core->share.leaderSlot, -1);
}

TEST(AutomixProcess, HeldGainMultipliesWithoutMovingOrPublishing)
{
  GroupTable table;
  Member m(table, 48000);
  m.core->linearGain = 0.5;
  // gainStep is set, yet every output below is exactly 0.5 times its input.
  m.core->gainStep = 0.01;
  const uint64_t ticks = m.core->tickCount;
  const uint32_t sequence = table.slots[m.slot].audio.sequence.load();
  double in[2][100];
  double out[2][100];
  for (int i = 0; i < 100; ++i)
    in[0][i] = in[1][i] = i;
  const double* inputs[2] = {in[0], in[1]};
  double* outputs[2] = {out[0], out[1]};
  m.core->ApplyHeldGain(inputs, outputs, 2, 100);
  for (int i = 0; i < 100; ++i)
  {
    EXPECT_EQ(out[0][i], 0.5 * i);
    EXPECT_EQ(out[1][i], 0.5 * i);
  }
  // Nothing else moves: gain, tick count, sample counter and the slot's publication sequence all
  // stay as they were.
  EXPECT_EQ(m.core->linearGain, 0.5);
  EXPECT_EQ(m.core->tickCount, ticks);
  EXPECT_EQ(m.core->sampleCounter, 0);
  EXPECT_EQ(table.slots[m.slot].audio.sequence.load(), sequence);
}

TEST(AutomixProcess, ResetGivesTheInitialStateButKeepsTheTickRunning)
{
  GroupTable table;
  Member m(table, 48000);
  m.core->settings.ride = 4.0f;
  // 0.3 s of room tone then 0.5 s of talk with the rider on leave state for Reset to clear.
  m.RunFor(0.3, -70);
  m.RunFor(0.5, -20);
  const uint64_t ticks = m.core->tickCount;
  m.core->Reset();
  EXPECT_EQ(m.core->gainDb, 0.0f);
  EXPECT_EQ(m.core->linearGain, 1.0);
  EXPECT_EQ(m.core->slowPower, 0.0);
  EXPECT_EQ(m.core->leadershipRequest, 0u);
  EXPECT_EQ(m.core->share.leaderSlot, -1);
  EXPECT_TRUE(m.core->riderIdle);
  // 50 is the hold in ticks at 48 kHz, as in the first test of this file.
  EXPECT_EQ(m.core->bandFloor.holdRemaining, 50);
  EXPECT_EQ(m.core->sampleCounter, 0);
  // The tick count survives the reset while everything else returns to its start.
  EXPECT_EQ(m.core->tickCount, ticks);
}
