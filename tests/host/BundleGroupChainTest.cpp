// One member's chain inside a running group: its "Bypass" parameter glides the automatic gain to
// unity, prefetch blocks get the held gain, a NaN in its input trips the output guard, and the host's
// bypass passes blocks of any length through.

#include <cmath>
#include <limits>

#include "tests/host/BundleGroupFixture.h"
#include "tools/host/AudioBuffers.h"

namespace
{

using namespace Steinberg;
using testsupport::FramesOf;

// A talker and a quiet member of one group: the quiet one sits at -Range (-10 dB).
class GroupChainTest : public GroupBundleTest
{
protected:
  void SetUp() override
  {
    GroupBundleTest::SetUp();
    AddMember(0);
    AddMember(0);
    Talk(members[0], kSeconds, 0.3, kSeconds, 1);
    Talk(members[1], kSeconds, 0.0, 0.0, 2);
  }

  static constexpr double kSeconds = 1.2;
  // The event comes at this time, at the start of a block.
  static constexpr double kAt = 0.8;
  testsupport::HostMember& Quiet() { return members[1]; }
};

TEST_F(GroupChainTest, BypassGlidesTheAutomaticGainToUnityAndDropsTheOutputGainAtOnce)
{
  Quiet().Set(kOutput, -6.0);
  const int at = BlockAt(kAt);
  Run(
      [&](int m, int b)
      {
        if (m == 1 && b == at) Quiet().Automate(kBypass, 1.0);
        return EveryBlock(m, b);
      },
      [](int) {});

  EXPECT_NEAR(GainDb(1, 0.5, kAt), -16.0, 0.2);
  // The output gain is gone from the first sample; the automatic gain has not moved yet.
  EXPECT_NEAR(GainDb(1, kAt, kAt + 10 / kRate), -10.0, 0.2);
  // It glides with its 5 ms smoothing: still well down after 2 ms, at unity after 60 ms.
  EXPECT_LT(GainDb(1, kAt + 0.001, kAt + 0.002), -5.0);
  EXPECT_NEAR(GainDb(1, kAt + 0.06, kSeconds), 0.0, 0.01);
  // The talker, alone now, stays open.
  EXPECT_NEAR(GainDb(0, 0.5, kSeconds), 0.0, 0.2);
}

TEST_F(GroupChainTest, PrefetchBlocksGetTheHeldGain)
{
  // Ahead of time the host hands the quiet member a loud passage; it must not react to it.
  const int from = BlockAt(kAt), to = from + 8;
  const size_t begin = static_cast<size_t>(from) * kBlock, end = static_cast<size_t>(to) * kBlock;
  testsupport::Place(Quiet().in, begin, testsupport::WhiteNoise(end - begin, kTalkDb, 7));
  Run(
      [&](int m, int b)
      {
        kmhost::ProcessOptions options;
        if (m == 1 && b >= from && b < to) options.processMode = Vst::kPrefetch;
        return std::optional(options);
      },
      [](int) {});

  const double held = Quiet().out[begin] / Quiet().in[begin];
  EXPECT_NEAR(20.0 * std::log10(held), -10.0, 0.2);
  for (size_t i = begin; i < end; ++i)
    ASSERT_NEAR(Quiet().out[i], Quiet().in[i] * held, 1e-15) << "frame " << i;
  // Realtime again: the quiet member goes on at -Range.
  EXPECT_NEAR(GainDb(1, kAt + 0.02, kSeconds), -10.0, 0.2);
}

TEST_F(GroupChainTest, ANaNInTheInputGivesTheDryBlockAndTheCoreStartsAfresh)
{
  const size_t block = static_cast<size_t>(BlockAt(kAt)) * kBlock;
  const size_t poisoned = block + 20;
  Quiet().in[poisoned] = std::numeric_limits<double>::quiet_NaN();
  Run();

  // The block is the raw input, not the -10 dB it would have had, with the NaN as 0.
  for (size_t i = block; i < block + kBlock; ++i)
    ASSERT_EQ(Quiet().out[i], i == poisoned ? 0.0 : Quiet().in[i]) << "frame " << i;
  for (double x : Quiet().out)
    ASSERT_TRUE(std::isfinite(x));
  // The next block starts from a reset core at unity and falls back to -Range.
  EXPECT_GT(testsupport::GainDb(Quiet().in, Quiet().out, block + kBlock, block + 2 * kBlock), -4.0);
  EXPECT_NEAR(GainDb(1, kAt + 0.05, kSeconds), -10.0, 0.2);
  // The talker never notices.
  for (double x : members[0].out)
    ASSERT_TRUE(std::isfinite(x));
  EXPECT_NEAR(GainDb(0, 0.5, kSeconds), 0.0, 0.2);
}

// Under the host's bypass a block ten times as long as the prepared maximum passes through as it is,
// in single and double precision alike, and the member still counts the control periods in it: it
// follows a change of Range that another member makes meanwhile.
TEST_F(GroupBundleTest, AMemberBypassedByItsHostTakesBlocksLongerThanPreparedInEitherPrecision)
{
  constexpr int kBlocksPerLong = 10;
  constexpr int kLong = kBlocksPerLong * kBlock;
  constexpr int kLongBlocks = 150; // two seconds
  for (const Vst::SymbolicSampleSizes size : {Vst::kSample32, Vst::kSample64})
  {
    SCOPED_TRACE(size == Vst::kSample32 ? "32 bit" : "64 bit");
    members.clear();
    testsupport::HostMember& leader = AddMember(0);
    Talk(leader, kLongBlocks * kLong / kRate, 0.0, 0.0, 1);
    testsupport::HostMember& bypassed = members.emplace_back();
    bypassed.instance = NewInstance();
    bypassed.Set(kGroup, 0);
    ASSERT_EQ(bypassed.instance->Start(1, kRate, kBlock, size), kResultOk);
    bypassed.Automate(kHostBypass, 1.0);
    kmhost::AudioBuffers<float> in32(1, kLong), out32(1, kLong);
    kmhost::AudioBuffers<double> in64(1, kLong), out64(1, kLong);
    for (int i = 0; i < kLong; ++i)
      in64.Channel(0)[i] = in32.Channel(0)[i] = static_cast<float>(0.001 * (i % 900) - 0.4);

    for (int b = 0; b < kLongBlocks; ++b)
    {
      if (b == kLongBlocks / 2) leader.Set(kRange, 20.0);
      for (int k = 0; k < kBlocksPerLong; ++k)
        ASSERT_EQ(leader.Process(static_cast<size_t>(b * kBlocksPerLong + k) * kBlock, kBlock), kResultOk);
      out32.Fill(9.f);
      out64.Fill(9.0);
      if (size == Vst::kSample32)
        ASSERT_EQ(bypassed.instance->Process(in32.Channels(), 1, out32.Channels(), 1, kLong), kResultOk);
      else
        ASSERT_EQ(bypassed.instance->Process(in64.Channels(), 1, out64.Channels(), 1, kLong), kResultOk);
      for (int i = 0; i < kLong; ++i)
        ASSERT_EQ(size == Vst::kSample32 ? out32.Channel(0)[i] : out64.Channel(0)[i], in64.Channel(0)[i])
            << "block " << b << ", frame " << i;
      host->Idle(1);
    }
    EXPECT_NEAR(bypassed.Plain(kRange), 20.0, 0.01);
  }
}

} // namespace
