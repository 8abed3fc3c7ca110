/*
 * Draws a dark column below a top band of mTextBandHeight, then a bar from its midpoint: up in
 * mUpColor for positive ride, down in mDownColor for negative. A thin centre line goes over the
 * bar. Draw turns the control's value back into dB and scales it to half the column's height.
 */
#include "editor/controls/RideMeterControl.h"

#include <algorithm>
#include <cmath>

#include "framework/igraphics/IGraphics.h"

using namespace iplug::igraphics;

namespace kestrovanmixer::editor
{

RideMeterControl::RideMeterControl(const IRECT& bounds, const IColor& upColor, const IText& text)
    : IControl(bounds), mUpColor(upColor)
{
  mIgnoreMouse = true;
  mText = text;
  SetValue(0.5);
}

void RideMeterControl::Draw(IGraphics& g)
{
  // This inverts the value mapping. With mRangeDb 18, a value of 0.75 gives (0.25) * 2 * 18 = 9 dB
  // of ride.
  const float rideDb = (static_cast<float>(GetValue()) - 0.5f) * 2.f * mRangeDb;
  const IRECT column = mRECT.GetReducedFromTop(mTextBandHeight).GetMidHPadded(0.5f * mBarWidth);
  g.FillRect(mWellColor, column, &mBlend);

  const float mid = column.MH(), half = 0.5f * column.H();
  // The ratio is clamped so a ride past full scale stops at the column's end. Example: 9 dB of 18
  // reaches half of the half-height.
  const float r = std::clamp(rideDb / mRangeDb, -1.f, 1.f);
  // A ratio within 0.001 of zero draws no bar.
  if (std::fabs(r) > 0.001f)
  {
    const float reach = std::fabs(r) * half;
    if (r > 0.f)
      g.FillRect(mUpColor, IRECT(column.L, mid - reach, column.R, mid), &mBlend);
    else
      g.FillRect(mDownColor, IRECT(column.L, mid, column.R, mid + reach), &mBlend);
  }
  // The line is drawn last so it lies over the bar. It extends 2 units past the column on each
  // side.
  g.FillRect(mCentreLineColor, IRECT(column.L - 2.f, mid - 0.5f, column.R + 2.f, mid + 0.5f), &mBlend);
}

} // namespace kestrovanmixer::editor
