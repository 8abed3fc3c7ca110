#pragma once

#include "dsp/AutomixCore.h"
#include "dsp/GroupTable.h"
#include "dsp/GroupView.h"

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace kestrovanmixer::dsp::fixtures
{

// A quiet room, below the default voice floor of -50 dB.
inline constexpr double kRoomDb = -70.0;

// Deterministic white noise with a given RMS level: a broadband stand-in for a voice or a room
// that no tone detector would take for a pure tone.
class Noise
{
public:
  explicit Noise(unsigned seed) : engine(seed) {}
  double Sample(double rmsDb)
  {
    // A uniform value in [-1, 1] has an RMS of 1/sqrt(3).
    return std::uniform_real_distribution<double>(-1.0, 1.0)(engine) * std::sqrt(3.0) *
           std::pow(10.0, rmsDb / 20.0);
  }

private:
  std::minstd_rand engine;
};

// One instance's automix core with its slot and audio-side view, driven block by block.
class Member
{
public:
  Member(GroupTable& t, double sampleRate, int channels = 1, unsigned seed = 1)
      : table(t), core(std::make_unique<AutomixCore>()), noise(seed), buffers(channels)
  {
    slot = table.ClaimSlot();
    core->Configure(sampleRate, slot, AutomixConfig{});
    view.Attach(table, core->periodSeconds, kLivenessWindowSeconds);
  }
  ~Member() { table.ReleaseSlot(slot); }
  Member(const Member&) = delete;
  Member& operator=(const Member&) = delete;

  // One block of noise at `rmsDb` on every channel (-200 dB is silence).
  void Run(int frames, double rmsDb)
  {
    Fill(frames, rmsDb);
    Process();
  }

  void Fill(int frames, double rmsDb)
  {
    pointers.clear();
    for (auto& b : buffers)
    {
      b.resize(static_cast<std::size_t>(frames));
      for (double& x : b)
        x = rmsDb <= -200.0 ? 0.0 : noise.Sample(rmsDb);
      pointers.push_back(b.data());
    }
  }

  // Runs `seconds` in control periods, so that every call makes exactly one tick.
  void RunFor(double seconds, double rmsDb)
  {
    const int periods = static_cast<int>(std::lround(seconds / core->periodSeconds));
    for (int p = 0; p < periods; ++p)
      Run(core->periodSamples, rmsDb);
  }

  // Processes the filled block in place; allocates nothing.
  void Process()
  {
    core->Process(pointers.data(), pointers.data(), static_cast<int>(pointers.size()),
                  static_cast<int>(buffers[0].size()), view);
  }

  GroupTable& table;
  std::unique_ptr<AutomixCore> core;
  GroupView view;
  Noise noise;
  std::vector<std::vector<double>> buffers;
  std::vector<double*> pointers;
  int slot = -1;
};

} // namespace kestrovanmixer::dsp::fixtures
