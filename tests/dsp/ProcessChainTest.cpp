/*
 * Tests the stages one instance runs around its automix core, each on plain sample blocks. The
 * gain stages glide toward a dB target and, once exactly at unity, stop touching samples; that is
 * checked by seeding blocks with a signalling NaN whose bits would change under any
 * multiplication. The output guard gets a block's input through Capture before its output is
 * checked by RestoreIfNonFinite, which on a bad output writes back the saved input with non-finite
 * samples zeroed, or silence. A size budget, the denormal flush scope and the display values are
 * checked last.
 */
#include "dsp/AutomixCore.h"
#include "dsp/CopyInputsToOutputs.h"
#include "dsp/DisplayValues.h"
#include "dsp/FlushToZeroScope.h"
#include "dsp/GroupView.h"
#include "dsp/InputGainStage.h"
#include "dsp/OutputGainStage.h"
#include "dsp/OutputGuard.h"

#include "AutomixTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

using namespace kestrovanmixer::dsp;

namespace
{

// A block of `channels` x `frames` samples with the pointer list the chain works on.
struct Block
{
  // The pointer list points into the inner vectors, so data must not grow or be reassigned after
  // construction.
  Block(int channels, int frames, double value = 0.0)
      : data(static_cast<std::size_t>(channels), std::vector<double>(static_cast<std::size_t>(frames), value))
  {
    for (auto& c : data)
      pointers.push_back(c.data());
  }
  // Reads the length of channel 0, so a block needs at least one channel.
  int Frames() const { return static_cast<int>(data[0].size()); }
  double* const* Channels() { return pointers.data(); }

  std::vector<std::vector<double>> data;
  std::vector<double*> pointers;
};

// A multiplication, even by 1, turns a signalling NaN into a quiet one: a sample that keeps
// its signalling bits was not touched.
const double kUntouchable = std::numeric_limits<double>::signaling_NaN();
bool Untouched(double x)
{
  // Compares bit patterns, since a NaN never compares equal to anything with ==.
  return std::bit_cast<uint64_t>(x) == std::bit_cast<uint64_t>(kUntouchable);
}

} // namespace

TEST(InputGainStage, GlidesToUnitySettlesExactlyAndThenTouchesNothing)
{
  InputGainStage stage;
  stage.Prepare(48000);
  Block untouched(2, 64, kUntouchable);
  // A target of 0 dB while already at unity leaves every sample as it was.
  stage.Process(untouched.Channels(), 2, 64, 0.0);
  EXPECT_TRUE(Untouched(untouched.data[1][63])) << "0 dB from unity touches no sample";

  Block ones(2, 48000, 1.0);
  stage.Process(ones.Channels(), 2, 48000, 6.0);
  // The first sample has taken one glide step from 1 toward 10^(6/20), about 1.995, scaled by the
  // stage's coefficient.
  EXPECT_NEAR(ones.data[0][0], 1.0 + (std::pow(10.0, 0.3) - 1.0) * stage.coefficient, 1e-12);
  // After one second at 48 kHz the glide has ended exactly on the target instead of approaching it
  // forever.
  EXPECT_EQ(ones.data[0][47999], stage.target) << "snaps to the target";
  EXPECT_NEAR(stage.target, std::pow(10.0, 0.3), 1e-12);
  EXPECT_EQ(ones.data[0][100], ones.data[1][100]) << "one gain for all channels";

  Block bypassed(1, 48000, 1.0);
  // A second at 0 dB brings the gain back to exactly 1, so the next block is left untouched.
  stage.Process(bypassed.Channels(), 1, 48000, 0.0);
  EXPECT_EQ(stage.current, 1.0);
  Block after(1, 16, kUntouchable);
  stage.Process(after.Channels(), 1, 16, 0.0);
  EXPECT_TRUE(Untouched(after.data[0][0]));
}

TEST(OutputGainStage, StartsAtItsValueAfterAResetAndDropsOutAtZeroDb)
{
  OutputGainStage stage;
  stage.Prepare(48000);
  // JumpTo sets the current gain with no glide, so even the first sample is scaled by 10^(-6/20),
  // about 0.501.
  stage.JumpTo(-6.0);
  Block block(1, 8, 1.0);
  stage.Process(block.Channels(), 1, 8);
  EXPECT_DOUBLE_EQ(block.data[0][0], std::pow(10.0, -6.0 / 20.0)) << "the full 6 dB from the first sample";

  // Targets and jumps outside the stage's range are clamped to its limits.
  stage.SetTargetDb(100.0);
  EXPECT_EQ(stage.targetDb, OutputGainStage::kMaxDb);
  stage.JumpTo(-100.0);
  EXPECT_EQ(stage.currentDb, OutputGainStage::kMinDb);

  stage.JumpTo(0.0);
  Block untouched(1, 8, kUntouchable);
  stage.Process(untouched.Channels(), 1, 8);
  EXPECT_TRUE(Untouched(untouched.data[0][7]));
}

TEST(GainStages, InputPlusSixAndOutputMinusSixComeOutAtUnityOnceSettled)
{
  InputGainStage input;
  OutputGainStage output;
  input.Prepare(44100);
  output.Prepare(44100);
  output.JumpTo(0.0);
  output.SetTargetDb(-6.0);
  Block block(2, 44100, 0.25);
  input.Process(block.Channels(), 2, block.Frames(), 6.0);
  output.Process(block.Channels(), 2, block.Frames());
  // After a second of settling at 44.1 kHz, +6 dB and -6 dB cancel: 0.25 x 10^0.3 x 10^-0.3 gives
  // back 0.25.
  EXPECT_NEAR(block.data[1][44099], 0.25 * std::pow(10.0, 0.3) * std::pow(10.0, -0.3), 1e-12);
}

TEST(CopyInputsToOutputs, FillsEveryOutputChannel)
{
  Block in(1, 4, 0.5);
  Block out(2, 4, 9.0);
  CopyInputsToOutputs(in.Channels(), 1, out.Channels(), 2, 4);
  EXPECT_EQ(out.data[0], in.data[0]);
  EXPECT_EQ(out.data[1], in.data[0]) << "mono input to a stereo output";

  Block silent(2, 4, 9.0);
  // A null input list yields zeros on every output channel.
  CopyInputsToOutputs(nullptr, 2, silent.Channels(), 2, 4);
  EXPECT_EQ(silent.data[1], std::vector<double>(4, 0.0)) << "no input connected";

  Block inPlace(2, 4, kUntouchable);
  // When inputs and outputs are the same channels nothing is copied, so the signalling bits
  // survive.
  CopyInputsToOutputs(inPlace.Channels(), 2, inPlace.Channels(), 2, 4);
  EXPECT_TRUE(Untouched(inPlace.data[1][3]));
}

TEST(OutputGuard, ReplacesANonFiniteBlockWithTheCleanedInputOrSilence)
{
  OutputGuard guard;
  guard.Resize(2, 8);
  struct Case
  {
    const char* what;
    int inputChannels;
    int frames;
    bool enabled;
    double bad;
    std::vector<double> expected; // output channel 1 after the block
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // 3.5e38 is finite as a double but above the largest float, about 3.4e38, so it trips the guard
  // too; a block longer than the saved one, or one with no saved input, is replaced by silence.
  const Case cases[] = {
      {"NaN, stereo input", 2, 8, true, nan, {0, 2, 0, 2, 0, 2, 0, 2}},
      {"beyond float range", 2, 8, true, 3.5e38, {0, 2, 0, 2, 0, 2, 0, 2}},
      {"mono input: saved channel 0 for both", 1, 8, true, nan, {1, 0, 1, 0, 1, 0, 1, 0}},
      {"one frame longer than prepared", 2, 9, true, nan, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"no input connected", 0, 8, true, nan, {0, 0, 0, 0, 0, 0, 0, 0}},
      {"disabled", 2, 8, false, nan, {}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    guard.enabled = c.enabled;
    // Input channel 0 alternates 1 and NaN, channel 1 alternates infinity and 2.
    Block in(2, c.frames);
    for (int i = 0; i < c.frames; ++i)
    {
      in.data[0][i] = i % 2 == 0 ? 1.0 : nan;
      in.data[1][i] = i % 2 == 0 ? std::numeric_limits<double>::infinity() : 2.0;
    }
    guard.Capture(in.Channels(), c.inputChannels, c.frames);
    Block out(2, c.frames, 0.5);
    // The bad value is the last sample of the last channel, so the whole block must be scanned.
    out.data[1][c.frames - 1] = c.bad;
    const bool tripped = guard.RestoreIfNonFinite(out.Channels(), 2, c.frames);
    EXPECT_EQ(tripped, c.enabled);
    if (tripped)
    {
      EXPECT_EQ(out.data[1], c.expected);
    }
  }

  guard.enabled = true;
  Block in(2, 8, 0.1);
  guard.Capture(in.Channels(), 2, 8);
  Block finite(2, 8, std::numeric_limits<float>::max());
  EXPECT_FALSE(guard.RestoreIfNonFinite(finite.Channels(), 2, 8)) << "the largest float is in range";
}

TEST(OutputGuard, ResizeKeepsItsBufferWhenNothingChanged)
{
  OutputGuard guard;
  // Zero frames still reserves one frame per channel.
  guard.Resize(2, 0);
  EXPECT_EQ(guard.capacityFrames, 1);
  guard.Resize(2, 512);
  const double* buffer = guard.buffer.data();
  // Asking again for the same size keeps the 2 x 512 = 1024 doubles in place with no new
  // allocation.
  guard.Resize(2, 512);
  EXPECT_EQ(guard.buffer.data(), buffer);
  EXPECT_EQ(guard.buffer.size(), 1024u);
}

TEST(OutputGuard, ARoomThatCannotBeHadKeepsTheCapacityOfTheBufferThatIsThere)
{
  OutputGuard guard;
  guard.Resize(2, 8);
  // More doubles than a vector can hold: the allocation fails.
  EXPECT_ANY_THROW(guard.Resize(std::numeric_limits<int>::max(), std::numeric_limits<int>::max()));
  EXPECT_EQ(guard.capacityChannels, 2);
  EXPECT_EQ(guard.capacityFrames, 8);
  EXPECT_EQ(guard.buffer.size(), 16u);
  // The next block is saved and restored within the buffer.
  Block in(2, 8, 0.25);
  guard.Capture(in.Channels(), 2, 8);
  Block out(2, 8, std::numeric_limits<double>::quiet_NaN());
  EXPECT_TRUE(guard.RestoreIfNonFinite(out.Channels(), 2, 8));
  EXPECT_EQ(out.data[1], in.data[1]);
}

// What one instance holds for its processing: the core with its tone detector, its view of the group,
// the gain stages and the output guard. A group of 64 runs through the caches of one core, so it has a
// budget. The guard's copy of a block is sized by the host's block and is not counted here.
TEST(ProcessChain, OneInstancesStateStaysWithinItsBudget)
{
  constexpr std::size_t kBudgetBytes = 32 * 1024;
  const std::size_t bytes = sizeof(AutomixCore) + sizeof(GroupView) + sizeof(InputGainStage) +
                            sizeof(OutputGainStage) + sizeof(OutputGuard);
  // Writes the size into the test report, so its growth can be followed between runs.
  RecordProperty("bytes", static_cast<int>(bytes));
  EXPECT_LE(bytes, kBudgetBytes);
}

#if defined(__x86_64__)
TEST(FlushToZeroScope, FlushesDenormalsInsideAndRestoresTheModeAfter)
{
  // volatile keeps the multiplication at run time, where the processor's flush mode applies.
  volatile double tiny = std::numeric_limits<double>::denorm_min();
  const unsigned before = _mm_getcsr();
  {
    FlushToZeroScope scope;
    EXPECT_EQ(_mm_getcsr() & FlushToZeroScope::kFlushBits, FlushToZeroScope::kFlushBits);
    // Inside the scope the smallest denormal times 1 comes out as zero.
    EXPECT_EQ(tiny * 1.0, 0.0);
  }
  EXPECT_EQ(_mm_getcsr(), before);
  EXPECT_GT(tiny * 1.0, 0.0);
}
#endif

TEST(DisplayValues, ShowTheCoreOrNothing)
{
  GroupTable table;
  kestrovanmixer::dsp::fixtures::Member m(table, 48000);
  m.RunFor(0.4, -70.0);
  m.RunFor(0.5, -20.0);
  DisplayValues display;
  display.ShowCore(*m.core, true, m.slot);
  EXPECT_TRUE(display.isLeader.load());
  EXPECT_TRUE(display.speechValid.load() == m.core->speechFollower.IsValid());
  // The auto floor shown is the core's full-band floor raised by 6 dB.
  EXPECT_FLOAT_EQ(display.autoFloorDb.load(), m.core->fullBandFloor.floorDb + 6.0f);
  EXPECT_EQ(display.gainDb.load(), m.core->gainDb);
  display.ShowCore(*m.core, false, m.slot);
  EXPECT_FALSE(display.isLeader.load()) << "a bypassed instance never shows the leader lamp";

  // With no core, gain and ride read 0 dB and the leader lamp is off.
  display.ShowNoCore();
  EXPECT_EQ(display.gainDb.load(), 0.0f);
  EXPECT_EQ(display.rideDb.load(), 0.0f);
  EXPECT_FALSE(display.isLeader.load());
}
