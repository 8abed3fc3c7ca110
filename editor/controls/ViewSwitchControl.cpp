/*
 * Draws a round-ended outline containing two halves. The left half is mKnobWidth wide; the right
 * half fills the rest after kGap. The chosen half is filled as the knob and its label gets the
 * active colour. A press decides its side from x alone, updates mRightSide, redraws, and reports
 * the new side through mOnChange.
 */
#include "editor/controls/ViewSwitchControl.h"

#include "framework/igraphics/IGraphics.h"

using namespace iplug::igraphics;

namespace kestrovanmixer::editor
{

namespace
{
// The knob's inset from the outline, and the gap between the two halves.
constexpr float kInset = 3.f;
constexpr float kGap = 2.f;
} // namespace

ViewSwitchControl::ViewSwitchControl(const IRECT& bounds, const char* leftLabel, const char* rightLabel,
                                     float knobWidth, const IText& text, const IColor& knobColor,
                                     const IColor& outlineColor, const IColor& labelColor,
                                     const IColor& activeLabelColor, bool rightSide, SideFunction onChange)
    : IControl(bounds), mLeftLabel(leftLabel ? leftLabel : ""), mRightLabel(rightLabel ? rightLabel : ""),
      mKnobWidth(knobWidth), mKnobColor(knobColor), mOutlineColor(outlineColor), mLabelColor(labelColor),
      mActiveLabelColor(activeLabelColor), mRightSide(rightSide), mOnChange(std::move(onChange))
{
  mText = text;
}

void ViewSwitchControl::OnMouseDown(float x, float, const IMouseMod&)
{
  // The boundary lies 1 unit past the left half's right edge. Example: with knobWidth 60 and L =
  // 0, presses at x > 64 choose the right side.
  const bool side = x > mRECT.L + kInset + mKnobWidth + 1.f;
  // A press on the side already chosen changes nothing and makes no callback.
  if (side == mRightSide) return;
  mRightSide = side;
  // mRightSide is updated before the callback, so a callback that reads IsRightSide sees the new
  // side.
  SetDirty(false);
  if (mOnChange) mOnChange(side);
}

void ViewSwitchControl::Draw(IGraphics& g)
{
  // Padding in by half a unit keeps the 1-unit stroke inside the bounds. A radius of half the
  // height gives fully round ends.
  g.DrawRoundRect(mOutlineColor, mRECT.GetPadded(-0.5f), 0.5f * mRECT.H(), &mBlend, 1.f);

  const IRECT left(mRECT.L + kInset, mRECT.T + kInset, mRECT.L + kInset + mKnobWidth, mRECT.B - kInset);
  // The right half runs to the right inset, so its width follows the control's width.
  const IRECT right(mRECT.L + kInset + kGap + mKnobWidth, mRECT.T + kInset, mRECT.R - kInset,
                    mRECT.B - kInset);
  const IRECT& chosen = mRightSide ? right : left;
  g.FillRoundRect(mKnobColor, chosen, 0.5f * chosen.H(), &mBlend);

  // Each label is drawn in its own half, and the chosen side's label uses mActiveLabelColor.
  g.DrawText(mText.WithFGColor(mRightSide ? mLabelColor : mActiveLabelColor), mLeftLabel.c_str(), left,
             &mBlend);
  g.DrawText(mText.WithFGColor(mRightSide ? mActiveLabelColor : mLabelColor), mRightLabel.c_str(), right,
             &mBlend);
}

} // namespace kestrovanmixer::editor
