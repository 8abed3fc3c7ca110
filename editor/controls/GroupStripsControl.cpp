/*
 * Shows the members of this instance's group as fixed-width strips at an 81-unit pitch, scrolled
 * sideways. ShowStrips replaces the strips and the header note and then clamps the scroll, and
 * drag and wheel events move mScroll and clamp it the same way. Draw clips to the control and
 * skips strips wholly out of view. It places the header note beside the first strip's slot and
 * adds a scroll bar only when the strips are wider than the control. Each strip shows a card, a
 * colour band, the name, a leader lamp, a meter bar and the gain as a number.
 */
#include "editor/controls/GroupStripsControl.h"
#include "editor/controls/TypedValues.h"

#include <algorithm>
#include <cmath>

#include "editor/controls/DrawMeterBar.h"
#include "editor/controls/LightControl.h"
#include "framework/igraphics/IGraphics.h"

using namespace iplug::igraphics;

namespace kestrovanmixer::editor
{

namespace
{
constexpr float kStripWidth = 75.f;
constexpr float kStripPitch = 81.f; // strip width plus the 6-unit gap
constexpr float kScrollBarHeight = 6.f;
constexpr float kScrollBarSpace = 8.f; // the bar and the gap above it
constexpr float kWheelStep = 24.f;

// Copies the four channels one to one.
IColor ToIColor(const StripColour& c)
{
  return IColor(c.alpha, c.red, c.green, c.blue);
}

// A gain as the strips show it: one decimal, "+" above 0, "−" (U+2212) below, "0.0" within 0.05 dB.
} // namespace

GroupStripsControl::GroupStripsControl(const IRECT& bounds, const IText& nameText, const IText& selfNameText,
                                       const IText& valueText, const IText& headerText,
                                       const IColor& cardColor, const IColor& wellColor,
                                       const IColor& frameColor, const IColor& accentColor,
                                       const IColor& zeroLineColor, const IColor& unlitColor)
    : IControl(bounds), mNameText(nameText), mSelfNameText(selfNameText), mValueText(valueText),
      mHeaderText(headerText), mCardColor(cardColor), mWellColor(wellColor), mFrameColor(frameColor),
      mAccentColor(accentColor), mZeroLineColor(zeroLineColor), mUnlitColor(unlitColor)
{
}

float GroupStripsControl::ContentWidth() const
{
  const auto n = static_cast<float>(mMembers.size());
  // Example: three strips give 81 × 3 - 6 = 237 units; the gap after the last strip is not
  // counted. No strips gives 0.
  return mMembers.empty() ? 0.f : kStripPitch * n - (kStripPitch - kStripWidth);
}

float GroupStripsControl::MaxScroll() const
{
  // Example: 237 units of strips in a 200-wide control allow a scroll of 37. When the strips fit,
  // the largest scroll is 0.
  return std::max(0.f, ContentWidth() - mRECT.W());
}

void GroupStripsControl::ShowStrips(std::vector<GroupStripMember> members, std::string header)
{
  mMembers = std::move(members);
  mHeader = std::move(header);
  ClampScroll();
  SetDirty(false);
}

void GroupStripsControl::ClampScroll()
{
  const float largest = MaxScroll();
  if (mScroll > largest)
    mScroll = largest;
  else if (!(mScroll >= 0.f))
    mScroll = 0.f;
}

void GroupStripsControl::OnMouseDrag(float, float, float dX, float, const IMouseMod&)
{
  // Subtracting the movement means a rightward drag lowers the offset and shifts the strips right.
  mScroll -= dX;
  ClampScroll();
  SetDirty(false);
}

void GroupStripsControl::OnMouseWheel(float, float, const IMouseMod&, float d)
{
  mScroll -= d * kWheelStep;
  ClampScroll();
  SetDirty(false);
}

void GroupStripsControl::Draw(IGraphics& g)
{
  const float contentWidth = ContentWidth();
  const bool scrollBar = contentWidth > mRECT.W();
  // The strips are shortened by 8 units to leave room for the bar and its gap.
  const float stripBottom = scrollBar ? mRECT.B - kScrollBarSpace : mRECT.B;

  g.PathClipRegion(mRECT);
  for (size_t i = 0; i < mMembers.size(); ++i)
  {
    const float x = mRECT.L + kStripPitch * static_cast<float>(i) - mScroll;
    // Strips entirely left or right of the control are not drawn.
    if (x <= mRECT.R && x + kStripWidth >= mRECT.L)
      DrawStrip(g, mMembers[i], IRECT(x, mRECT.T, x + kStripWidth, stripBottom));
  }
  // The header is placed 16 units past the first strip's slot. It does not scroll with the strips.
  if (!mHeader.empty())
    g.DrawText(mHeaderText, mHeader.c_str(),
               IRECT(mRECT.L + kStripWidth + 16.f, mRECT.T, mRECT.R, mRECT.T + 18.f), &mBlend);
  if (scrollBar)
  {
    const float w = mRECT.W();
    g.FillRoundRect(mWellColor, IRECT(mRECT.L, mRECT.B - kScrollBarHeight, mRECT.R, mRECT.B), 3.f, &mBlend);
    // The thumb's share of the bar equals the visible share of the strips. With w = 200 and
    // content 237, the thumb is about 168.8 wide, and at the largest scroll of 37 it starts 31.2
    // units in, ending flush with the right edge. The max with 1 keeps the divisor positive.
    const float thumbWidth = w * w / contentWidth;
    const float thumbLeft = mRECT.L + mScroll / std::max(contentWidth - w, 1.f) * (w - thumbWidth);
    g.FillRoundRect(mFrameColor,
                    IRECT(thumbLeft, mRECT.B - kScrollBarHeight, thumbLeft + thumbWidth, mRECT.B), 3.f,
                    &mBlend);
  }
  // The empty rectangle clears the clip so that later drawing is not confined to this control.
  g.PathClipRegion(IRECT());
}

void GroupStripsControl::DrawStrip(IGraphics& g, const GroupStripMember& m, const IRECT& r)
{
  g.FillRoundRect(mCardColor, r, 4.f, &mBlend);
  const IColor colour = ToIColor(m.colour);
  // A 4-unit band across the top, with only its top corners rounded.
  g.FillRoundRect(colour, IRECT(r.L, r.T, r.R, r.T + 4.f), 4.f, 4.f, 0.f, 0.f, &mBlend);

  const IText& nameStyle = m.isSelf ? mSelfNameText : mNameText;
  // FitText shortens the name to the strip width minus 6 units of padding on each side.
  const std::string name = g.FitText(nameStyle, m.name, r.W() - 12.f);
  g.DrawText(nameStyle, name.c_str(), IRECT(r.L + 6.f, r.T + 10.f, r.R - 6.f, r.T + 26.f), &mBlend);

  // The lamp and the meter bar use the member's track colour when it has one, and the accent
  // otherwise.
  const IColor lampColour = m.hasColour ? colour : mAccentColor;
  const float cx = r.MW();
  const IRECT lamp(cx - 5.f, r.T + 32.f, cx + 5.f, r.T + 42.f);
  // The leader gets a halo 2 units wider than the lamp, beneath a full-colour lamp.
  if (m.isLeader)
  {
    g.FillEllipse(lampColour.WithAlpha(kLampHaloAlpha), lamp.GetPadded(2.f), &mBlend);
    g.FillEllipse(lampColour, lamp, &mBlend);
  }
  else
  {
    g.FillEllipse(mUnlitColor, lamp, &mBlend);
  }

  // 0 dB at 5/7 of the -30..+12 dB scale.
  const float v = std::clamp((m.gainDb + 30.f) / 42.f, 0.f, 1.f);
  // The meter column is 26 units wide and runs from 50 units below the top to 34 above the bottom.
  DrawMeterBar(g, IRECT(r.L + 24.f, r.T + 50.f, r.L + 50.f, r.B - 34.f), v, mWellColor, mFrameColor,
               lampColour, mZeroLineColor, &mBlend);
  g.DrawText(mValueText, kestrovanmixer::editor::FormatSignedDb(m.gainDb, false).c_str(),
             IRECT(r.L, r.B - 26.f, r.R, r.B - 10.f), &mBlend);
}

} // namespace kestrovanmixer::editor
