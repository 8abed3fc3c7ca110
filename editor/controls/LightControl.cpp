/*
 * Draws the lamp as a filled ellipse, lit or unlit by whether the value exceeds 0.5, and ignores
 * the mouse.
 */
#include "editor/controls/LightControl.h"

#include "framework/igraphics/IGraphics.h"

using namespace iplug::igraphics;

namespace kestrovanmixer::editor
{

namespace
{
constexpr float kHaloWidth = 2.f;
} // namespace

LightControl::LightControl(const IRECT& bounds, const IColor& litColor)
    : IControl(bounds), mLitColor(litColor)
{
  mIgnoreMouse = true;
}

void LightControl::Draw(IGraphics& g)
{
  const bool lit = GetValue() > 0.5;
  // The halo goes first so that the lamp's own ellipse covers its centre.
  if (lit) g.FillEllipse(mLitColor.WithAlpha(kLampHaloAlpha), mRECT.GetPadded(kHaloWidth), &mBlend);
  g.FillEllipse(lit ? mLitColor : mUnlitColor, mRECT, &mBlend);
}

} // namespace kestrovanmixer::editor
