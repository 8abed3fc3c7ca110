#pragma once
// The starting point of the product's vector-control styles: the framework's default without
// frame, shadows, label, value text or cursor hiding, on a transparent background.

#include "framework/igraphics/IGraphicsStructs.h"

namespace kestrovanmixer::editor
{

inline iplug::igraphics::IVStyle BareStyle()
{
  iplug::igraphics::IVStyle style;
  style.drawFrame = false;
  style.drawShadows = false;
  style.showLabel = false;
  style.showValue = false;
  style.hideCursor = false;
  return style.WithColor(iplug::igraphics::kBG, iplug::igraphics::IColor(0, 0, 0, 0));
}

} // namespace kestrovanmixer::editor
