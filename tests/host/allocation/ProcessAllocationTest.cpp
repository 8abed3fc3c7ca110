// A program of its own: it replaces the global operator new to count allocations. On Linux the loaded
// module takes operator new from the process's global scope, so its allocations reach this count too;
// on Windows the module's own runtime is counted through its imports (ModuleAllocations.h). The test
// first makes sure that the count sees the module.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "tests/support/AllocationCounter.h"
#if defined(_WIN32)
#include "tests/host/allocation/ModuleAllocations.h"
#endif
#include "tests/support/Signals.h"
#include "tools/host/AudioBuffers.h"
#include "tools/host/Host.h"

namespace
{

using namespace Steinberg;

long AllocationCount()
{
#if defined(_WIN32)
  return testsupport::AllocationCount() + testsupport::ModuleAllocationCount();
#else
  return testsupport::AllocationCount();
#endif
}

TEST(BundleAllocation, ProcessOfRunningInstancesAllocatesNothing)
{
  std::string error;
  auto host = kmhost::Host::Load(kmhost::BuiltBundlePath(), error);
  ASSERT_TRUE(host) << error;
#if defined(_WIN32)
  ASSERT_TRUE(testsupport::CountModuleAllocations(host->GetModule()->Handle()));
#endif
  constexpr double kRate = 48000.0;
  constexpr int kBlock = 441;

  // Three members of one group: mono 64-bit, stereo 32-bit, and one that rides.
  std::vector<std::unique_ptr<kmhost::Instance>> instances;
  for (int i = 0; i < 3; ++i)
  {
    instances.push_back(host->CreateInstance(error));
    ASSERT_TRUE(instances.back()) << error;
  }
  ASSERT_EQ(instances[0]->SetBusArrangements(1, 1), kResultTrue);
  const long beforeSetup = AllocationCount();
  ASSERT_EQ(instances[0]->SetupProcessing(kRate, kBlock, Vst::kSample64), kResultOk);
  ASSERT_GT(AllocationCount(), beforeSetup) << "the module's operator new does not reach this program";
  ASSERT_EQ(instances[0]->Start(1, kRate, kBlock, Vst::kSample64), kResultOk);
  ASSERT_EQ(instances[1]->Start(2, kRate, kBlock, Vst::kSample32), kResultOk);
  ASSERT_EQ(instances[2]->Start(1, kRate, kBlock, Vst::kSample64), kResultOk);
  instances[2]->SetParamNormalized(5, 0.5); // Ride 6 dB

  kmhost::AudioBuffers<double> in64(1, kBlock), out64(1, kBlock);
  kmhost::AudioBuffers<float> in32(2, kBlock), out32(2, kBlock);
  const auto room = testsupport::WhiteNoise(kBlock, -70.0, 1);
  const auto talk = testsupport::WhiteNoise(kBlock, -20.0, 2);

  // The input bus as hosts leave it out: no bus, a bus without buffers, a bus of no channels.
  const auto inputLeftOut = [](int block, int channels, kmhost::ProcessOptions& options)
  {
    options.inputBus = block % 3 == 0 ? kmhost::InputBus::kAbsent : kmhost::InputBus::kNullBuffers;
    return block % 3 == 2 ? 0 : channels;
  };

  long during = 0;
  for (int block = 0; block < 160; ++block)
  {
    // Talk after a quiet start, so that leadership, the ride and the silence rule all run.
    const bool talking = block >= 30 && block < 120;
    for (int i = 0; i < kBlock; ++i)
    {
      in64.Channel(0)[i] = talking ? talk[static_cast<size_t>(i)] : room[static_cast<size_t>(i)];
      in32.Channel(0)[i] = static_cast<float>(room[static_cast<size_t>(i)]);
      in32.Channel(1)[i] = static_cast<float>(room[static_cast<size_t>(i)]);
    }
    if (block == 100) in64.Channel(0)[7] = std::numeric_limits<double>::quiet_NaN(); // the guard trips
    // Automation between the steps of on/off and list parameters, which the host hears snapped; of
    // a linked setting, ramped through values between its steps; of the member's own bypass and the
    // host's bypass of both sample sizes; and a few prefetch blocks.
    if (block == 40)
    {
      instances[2]->InputChanges().Add(4, 10, 0.3);     // Priority: off
      instances[2]->InputChanges().Add(10, 20, 0.7);    // Auto Noise Floor: on
      instances[2]->InputChanges().Add(2, 30, 0.1);     // Group: A
      instances[2]->InputChanges().Add(65536, 40, 0.3); // host bypass: off
    }
    if (block == 50)
      for (int point = 0; point < 4; ++point)
        instances[1]->InputChanges().Add(1, 100 * point, 0.48337 + 0.00561 * point); // Range near 15 dB
    if (block == 60) instances[2]->InputChanges().Add(0, 100, 1.0);
    if (block == 70) instances[2]->InputChanges().Add(0, 0, 0.0);
    for (int m : {0, 1})
    {
      if (block == 86) instances[m]->InputChanges().Add(65536, 0, 1.0);
      if (block == 92) instances[m]->InputChanges().Add(65536, 0, 0.0);
    }
    kmhost::ProcessOptions options32, options64;
    if (block >= 80 && block < 84) options32.processMode = Vst::kPrefetch;
    int inputs32 = 2, inputs64 = 1;
    if (block >= 130 && block < 136)
    {
      inputs32 = inputLeftOut(block, 2, options32);
      inputs64 = inputLeftOut(block + 1, 1, options64);
    }

    const long before = AllocationCount();
    EXPECT_EQ(instances[0]->Process(in64.Channels(), inputs64, out64.Channels(), 1, kBlock, options64),
              kResultOk);
    EXPECT_EQ(instances[1]->Process(in32.Channels(), inputs32, out32.Channels(), 2, kBlock, options32),
              kResultOk);
    EXPECT_EQ(instances[2]->Process(in64.Channels(), 1, out64.Channels(), 1, kBlock), kResultOk);
    during += AllocationCount() - before;
    // The idle ticks hand the agreed settings to the hosts; they may allocate.
    if (block % 2 == 0) host->Idle(1);
  }
  EXPECT_EQ(during, 0);
  // The group did agree: the first member's host was told of the new Range.
  EXPECT_EQ(instances[0]->Handler().Count(kmhost::ComponentHandler::Kind::kPerform, 1), 1);
}

} // namespace
