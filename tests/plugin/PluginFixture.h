#pragma once
// An instance of the plug-in class, released as the host would release it.

#include <memory>

#include "framework/igraphics/IGraphics.h"
#include "plugin/KestrovanMixer.h"
#include "tests/plugin/KestrovanMixerProbe.h"

struct ReleasePlug
{
  void operator()(KestrovanMixer* plug) const { plug->release(); }
};
using PlugPtr = std::unique_ptr<KestrovanMixer, ReleasePlug>;

inline PlugPtr MakePlug()
{
  return PlugPtr(new KestrovanMixer(iplug::InstanceInfo{}));
}

// Gives the instance an editor that opens headless at the product's logical size, without controls:
// the plug-in's own editor rules (sizes, scales) at work without the editor library.
inline void GiveBareEditor(KestrovanMixer& plug)
{
  plug.mMakeGraphicsFunc = [&plug] { return new iplug::igraphics::IGraphics(plug, 542, 428); };
  plug.mLayoutFunc = [](iplug::igraphics::IGraphics*) {};
}
