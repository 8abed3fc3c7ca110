/*
 * Draws a vertical slider as a thin rounded track with a round, outlined handle dot. The style
 * supplies the handle colour, the pressed colour and the track shade, and kX1 carries the column
 * colour for the part of the track below the handle.
 */
#include "editor/controls/DotSliderControl.h"

#include "editor/controls/BareStyle.h"

#include <algorithm>

namespace kestrovanmixer::editor
{

using namespace iplug::igraphics;

namespace
{
IVStyle SliderStyle(const IColor& columnColor)
{
  return BareStyle()
      .WithColor(kFG, IColor(255, 250, 250, 250))
      .WithColor(kPR, IColor(255, 210, 210, 210))
      .WithColor(kFR, IColor(255, 250, 250, 250))
      .WithColor(kSH, IColor(18, 250, 250, 250))
      .WithColor(kX1, columnColor);
}
} // namespace

IColor SliderColumnTint(const IColor& accent)
{
  // Worked values: channel 0 becomes 76, channel 100 becomes 146, and channel 255 stays 255.
  const auto tint = [](int c) { return static_cast<int>(0.7 * c + 76.5); };
  return IColor(255, tint(accent.R), tint(accent.G), tint(accent.B));
}

// Value editable, vertical, gearing 4, handle 18, track 6, handle outside the track, no offsets.
DotSliderControl::DotSliderControl(const IRECT& bounds, int paramIdx, const IColor& columnColor)
    : IVSliderControl(bounds, paramIdx, "", SliderStyle(columnColor), true, EDirection::Vertical, 4.0, 18.f,
                      6.f, false, 0.f, 0.f)
{
}

void DotSliderControl::DrawTrack(IGraphics& g, const IRECT& filledArea)
{
  // h is both the half-width and the corner radius, so the track ends are fully round. The track
  // is centred on its bounds whatever their width.
  const float h = 0.5f * mTrackWidth, cx = mTrackBounds.MW();
  g.FillRoundRect(GetColor(kSH), IRECT(cx - h, mTrackBounds.T, cx + h, mTrackBounds.B), h, &mBlend);
  // A zero-height filled area, meaning the value is at the bottom, draws no column.
  if (filledArea.H() > 0.f)
  {
    const float fcx = filledArea.MW();
    g.FillRoundRect(GetColor(kX1), IRECT(fcx - h, filledArea.T, fcx + h, filledArea.B), h, &mBlend);
  }
}

void DotSliderControl::DrawHandle(IGraphics& g, const IRECT& bounds)
{
  // The dot is never smaller than one unit. It takes the pressed colour while the mouse is held.
  const float d = std::max(1.f, mDotSize);
  const IRECT dot = bounds.GetCentredInside(d, d);
  g.FillEllipse(GetColor(mMouseDown ? kPR : kFG), dot, &mBlend);
  g.DrawEllipse(mOutlineColor, dot, &mBlend, 1.5f);
}

} // namespace kestrovanmixer::editor
