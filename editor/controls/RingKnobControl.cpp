/*
 * Builds the Input knob on IVKnobControl with a -135..135 degree sweep. Its style sets fixed
 * colours for kPR and kFR, the accent as kX1 and a given body colour. A faint ring covering the
 * whole sweep is drawn under the base class's value track.
 */
#include "editor/controls/RingKnobControl.h"

#include "editor/controls/BareStyle.h"

namespace kestrovanmixer::editor
{

using namespace iplug::igraphics;

IVStyle RingKnobControl::KnobStyle(const IColor& body, const IColor& accent)
{
  return BareStyle()
      .WithColor(kFG, body)
      .WithColor(kPR, IColor(255, 34, 34, 34))
      .WithColor(kX1, accent)
      .WithColor(kFR, IColor(255, 250, 250, 250));
}

// Passes a dark body colour and a translucent light ring colour to the protected constructor.
RingKnobControl::RingKnobControl(const IRECT& bounds, int paramIdx, const IColor& accent)
    : RingKnobControl(bounds, paramIdx, KnobStyle(IColor(255, 30, 30, 30), accent), IColor(56, 250, 250, 250))
{
}

// Angles -135..135 with the track anchored at the top centre, vertical drag, gearing 4, track 2.
RingKnobControl::RingKnobControl(const IRECT& bounds, int paramIdx, const IVStyle& style,
                                 const IColor& trackBackColor)
    : IVKnobControl(bounds, paramIdx, "", style, false, false, -135.f, 135.f, 0.f, EDirection::Vertical, 4.0,
                    2.f),
      mTrackBackColor(trackBackColor)
{
}

void RingKnobControl::DrawIndicatorTrack(IGraphics& g, float angle, float cx, float cy, float radius)
{
  // The ring spans the full sweep mAngle1..mAngle2 at the track's width, and the base class then
  // draws the value arc over it. With a zero track size, no ring is drawn.
  if (mTrackSize > 0.f) g.DrawArc(mTrackBackColor, cx, cy, radius, mAngle1, mAngle2, &mBlend, mTrackSize);
  IVKnobControl::DrawIndicatorTrack(g, angle, cx, cy, radius);
}

} // namespace kestrovanmixer::editor
