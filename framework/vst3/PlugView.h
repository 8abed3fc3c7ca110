#pragma once
// The plug-in's editor view as the host sees it (IPlugView).

#include "pluginterfaces/gui/iplugview.h"

namespace iplug
{
class IPlugVST3;

// A new view of the plug-in's editor with one reference, or null when the plug-in has no editor.
Steinberg::IPlugView* MakePlugView(IPlugVST3& plug);
// Asks the host to resize the view's window; true when it did.
bool ResizePlugView(Steinberg::IPlugView* view, int width, int height);

} // namespace iplug
