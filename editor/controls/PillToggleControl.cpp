/*
 * Draws a pill bound to a switch parameter and flips its value on every press, including each
 * press of a double click. Draw rounds the ends with a radius of half the height, lights the
 * outline and dot while the pill is lit, and lays the on or off text between the dot and the right
 * inset.
 */
#include "editor/controls/PillToggleControl.h"

#include "framework/igraphics/IGraphics.h"

using namespace iplug::igraphics;

namespace kestrovanmixer::editor
{

namespace
{
constexpr float kDotDiameter = 5.f;
// The dot's distance from the left edge, and the text's from the right, in half-heights.
constexpr float kInset = 0.6f;
} // namespace

PillToggleControl::PillToggleControl(const IRECT& bounds, int paramIdx, const char* offText,
                                     const char* onText, const IText& text, float dotScale,
                                     const IColor& accent, bool litWhenOff)
    : IControl(bounds, paramIdx), mDotLitColor(accent.WithAlpha(255)), mOffText(offText ? offText : ""),
      mOnText(onText ? onText : ""), mPillText(text), mDotScale(dotScale), mLitWhenOff(litWhenOff)
{
}

void PillToggleControl::OnMouseDown(float, float, const IMouseMod&)
{
  // Any value above 0.5 counts as on and becomes 0; anything else becomes 1.
  SetValue(GetValue() > 0.5 ? 0.0 : 1.0);
  SetDirty(true);
}

void PillToggleControl::OnMouseDblClick(float x, float y, const IMouseMod& mod)
{
  OnMouseDown(x, y, mod);
}

void PillToggleControl::Draw(IGraphics& g)
{
  const bool on = GetValue() > 0.5;
  const bool lit = mLitWhenOff ? !on : on;
  const float h = 0.5f * mRECT.H();
  g.FillRoundRect(mPillColor, mRECT, h, &mBlend);
  g.DrawRoundRect(lit ? mOutlineLitColor : mOutlineColor, mRECT, h, &mBlend, 1.f);

  const float d = kDotDiameter * mDotScale;
  // With a height of 20 and dotScale 1: h = 10, the dot spans x L+6..L+11, and the text runs from
  // L+11 to R-6.
  const float x0 = mRECT.L + kInset * h;
  const float cy = mRECT.MH();
  g.FillEllipse(lit ? mDotLitColor : mDotColor, IRECT(x0, cy - 0.5f * d, x0 + d, cy + 0.5f * d), &mBlend);
  g.DrawText(mPillText, (on ? mOnText : mOffText).c_str(),
             IRECT(x0 + d, mRECT.T, mRECT.R - kInset * h, mRECT.B), &mBlend);
}

} // namespace kestrovanmixer::editor
