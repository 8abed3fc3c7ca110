#include "framework/vst3/PlugView.h"

namespace iplug
{

// There is no graphics layer yet: the plug-in offers no view.
Steinberg::IPlugView* MakePlugView(IPlugVST3&)
{
  return nullptr;
}

bool ResizePlugView(Steinberg::IPlugView*, int, int)
{
  return false;
}

} // namespace iplug
