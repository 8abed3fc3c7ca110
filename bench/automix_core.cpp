// Cost of the automix core per sample: one instance (mono, stereo), and a whole group of 8 or
// 64 instances each processing one block, table scans included. Reported as nanoseconds per
// sample and per instance ("ns_per_sample"; the counter prints a trailing "s") and as the
// percentage of the real-time budget at 48 kHz that the whole benchmarked set takes on one
// core ("rt_percent").
#include "dsp/AutomixCore.h"
#include "dsp/GroupTable.h"
#include "dsp/GroupView.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

using namespace kestrovanmixer::dsp;

namespace
{

constexpr double kSampleRate = 48000.0;
constexpr int kBlockFrames = 480; // 10 ms, ten control ticks

// One instance with its own input and output arrays, so that repeated blocks see the same input.
struct Instance
{
  Instance(GroupTable& table, int channels, double rmsDb, unsigned seed)
      : core(std::make_unique<AutomixCore>()), input(channels), output(channels)
  {
    core->Configure(kSampleRate, table.ClaimSlot(), AutomixConfig{});
    view.Attach(table, core->periodSeconds, kLivenessWindowSeconds);
    std::minstd_rand engine(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    const double amplitude = std::sqrt(3.0) * std::pow(10.0, rmsDb / 20.0);
    for (int c = 0; c < channels; ++c)
    {
      input[c].resize(kBlockFrames);
      output[c].resize(kBlockFrames);
      for (double& x : input[c])
        x = uniform(engine) * amplitude;
      in.push_back(input[c].data());
      out.push_back(output[c].data());
    }
  }

  void Process() { core->Process(in.data(), out.data(), static_cast<int>(in.size()), kBlockFrames, view); }

  std::unique_ptr<AutomixCore> core;
  GroupView view;
  std::vector<std::vector<double>> input;
  std::vector<std::vector<double>> output;
  std::vector<const double*> in;
  std::vector<double*> out;
};

void Report(benchmark::State& state, int instances)
{
  const double samplesPerInstance = static_cast<double>(state.iterations()) * kBlockFrames;
  state.counters["ns_per_sample"] = benchmark::Counter(
      samplesPerInstance * instances * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["rt_percent"] = benchmark::Counter(
      samplesPerInstance / kSampleRate / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_OneCore(benchmark::State& state)
{
  auto table = std::make_unique<GroupTable>();
  Instance instance(*table, static_cast<int>(state.range(0)), -20.0, 1);
  for (int warm = 0; warm < 50; ++warm)
    instance.Process();
  for (auto _ : state)
  {
    instance.Process();
    benchmark::DoNotOptimize(instance.output[0].data());
  }
  Report(state, 1);
}
BENCHMARK(BM_OneCore)->ArgName("channels")->Arg(1)->Arg(2);

void BM_Group(benchmark::State& state)
{
  const int count = static_cast<int>(state.range(0));
  auto table = std::make_unique<GroupTable>();
  std::vector<std::unique_ptr<Instance>> group;
  for (int i = 0; i < count; ++i)
    group.push_back(std::make_unique<Instance>(*table, 1, i == 0 ? -20.0 : -40.0, 10 + i));
  for (int warm = 0; warm < 50; ++warm)
    for (auto& instance : group)
      instance->Process();
  for (auto _ : state)
  {
    for (auto& instance : group)
      instance->Process();
    benchmark::DoNotOptimize(group.back()->output[0].data());
  }
  Report(state, count);
}
BENCHMARK(BM_Group)->ArgName("instances")->Arg(8)->Arg(64);

} // namespace
