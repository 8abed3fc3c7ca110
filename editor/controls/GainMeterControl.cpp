/*
 * Shows the automatic gain as a read-only meter bar. The control's value is the position on the
 * -30..+12 dB scale, and drawing goes through DrawMeterBar.
 */
#include "editor/controls/GainMeterControl.h"

#include "editor/controls/DrawMeterBar.h"
#include "framework/igraphics/IGraphics.h"

using namespace iplug::igraphics;

namespace kestrovanmixer::editor
{

GainMeterControl::GainMeterControl(const IRECT& bounds, const IColor& barColor)
    : IControl(bounds), mBarColor(barColor)
{
  mIgnoreMouse = true;
  SetValue(30.f / 42.f); // 0 dB
}

void GainMeterControl::Draw(IGraphics& g)
{
  // The well is inset 3 units on each side.
  DrawMeterBar(g, mRECT.GetHPadded(-3.f), static_cast<float>(GetValue()), mWellColor, mFrameColor, mBarColor,
               mZeroLineColor, &mBlend);
}

} // namespace kestrovanmixer::editor
