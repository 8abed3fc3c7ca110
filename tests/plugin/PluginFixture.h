#pragma once
// An instance of the plug-in class, released as the host would release it.

#include <memory>

#include "plugin/KestrovanMixer.h"

struct ReleasePlug
{
  void operator()(KestrovanMixer* plug) const { plug->release(); }
};
using PlugPtr = std::unique_ptr<KestrovanMixer, ReleasePlug>;

inline PlugPtr MakePlug()
{
  return PlugPtr(new KestrovanMixer(iplug::InstanceInfo{}));
}
