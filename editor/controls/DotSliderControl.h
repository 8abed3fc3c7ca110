#pragma once
// A vertical slider drawn as a thin rounded track with a circular handle dot. User-interface thread.

#include "framework/igraphics/IVectorControls.h"

namespace kestrovanmixer::editor
{

// The lighter tint of the accent colour that the Range, Ride and Target columns use: each of red,
// green and blue 0.7 of the way from 255 * 0.3 towards itself, fully opaque.
iplug::igraphics::IColor SliderColumnTint(const iplug::igraphics::IColor& accent);

class DotSliderControl : public iplug::igraphics::IVSliderControl
{
public:
  // Bound to paramIdx; columnColor fills the track below the handle.
  DotSliderControl(const iplug::igraphics::IRECT& bounds, int paramIdx,
                   const iplug::igraphics::IColor& columnColor);

  void DrawTrack(iplug::igraphics::IGraphics& g, const iplug::igraphics::IRECT& filledArea) override;
  void DrawHandle(iplug::igraphics::IGraphics& g, const iplug::igraphics::IRECT& bounds) override;

  float mDotSize = 18.f;
  float mTrackWidth = 6.f;
  iplug::igraphics::IColor mOutlineColor{255, 20, 20, 20};
};

} // namespace kestrovanmixer::editor
