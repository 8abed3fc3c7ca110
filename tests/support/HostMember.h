#pragma once
// One instance in the test host with the whole run's mono input and output, processed block by block
// at any position: the plumbing every group test through the bundle shares.

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "tests/support/Signals.h"
#include "tools/host/Instance.h"

namespace testsupport
{

struct HostMember
{
  std::unique_ptr<kmhost::Instance> instance;
  std::vector<double> in;
  std::vector<double> out;

  // A parameter's plain value set as the host's editor lane would, on the user-interface thread.
  void Set(Steinberg::Vst::ParamID id, double plain) const
  {
    instance->SetParamNormalized(id, *instance->PlainToNormalized(id, plain));
  }
  // A parameter's plain value as automation for the next process call, on the audio thread.
  void Automate(Steinberg::Vst::ParamID id, double plain) const
  {
    instance->InputChanges().Add(id, 0, *instance->PlainToNormalized(id, plain));
  }
  // The value the plug-in's parameter holds.
  double Plain(Steinberg::Vst::ParamID id) const
  {
    return *instance->NormalizedToPlain(id, *instance->ParamNormalized(id));
  }
  // The value the host shows, read as its user-interface thread reads it.
  double Shown(Steinberg::Vst::ParamID id) const
  {
    return *instance->NormalizedToPlain(id, *instance->Shown(id));
  }

  // Audio thread: one 64-bit mono block of the run from `start`.
  Steinberg::tresult Process(size_t start, int frames, const kmhost::ProcessOptions& options = {})
  {
    double* input[] = {in.data() + start};
    double* output[] = {out.data() + start};
    return instance->Process(input, 1, output, 1, frames, options);
  }

  // The gain applied between two times of the run, in seconds.
  double GainDbBetween(double fromSeconds, double toSeconds, double sampleRate) const
  {
    return GainDb(in, out, FramesOf(fromSeconds, sampleRate), FramesOf(toSeconds, sampleRate));
  }
};

} // namespace testsupport
