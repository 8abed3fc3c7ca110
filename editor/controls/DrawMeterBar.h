#pragma once
// The rounded meter well shared by the gain meter and the group strips: a bar from the 0 dB mark
// (5/7 of the way up) to the value, bright above the mark and dimmed below it. UI thread.

#include "framework/igraphics/IGraphics.h"

namespace kestrovanmixer::editor
{

// value is 0..1 over the well's inner column (values outside are held to it). blend applies to
// every fill.
void DrawMeterBar(iplug::igraphics::IGraphics& g, const iplug::igraphics::IRECT& rect, float value,
                  const iplug::igraphics::IColor& wellColor, const iplug::igraphics::IColor& frameColor,
                  const iplug::igraphics::IColor& barColor, const iplug::igraphics::IColor& zeroLineColor,
                  const iplug::igraphics::IBlend* blend);

} // namespace kestrovanmixer::editor
