// One member's chain inside a running group: its "Bypass" parameter glides the automatic gain to
// unity, prefetch blocks get the held gain, and a NaN in its input trips the output guard.

#include <cmath>
#include <limits>

#include "tests/host/BundleGroupFixture.h"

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

} // namespace
