#pragma once
// A vector knob drawn over a faint ring that shows its whole travel: the Input knob, and the base
// of the Output knob. User-interface thread.

#include "framework/igraphics/IVectorControls.h"

namespace kestrovanmixer::editor
{

class RingKnobControl : public iplug::igraphics::IVKnobControl
{
public:
  // The Input knob: bound to paramIdx, value track in the accent colour.
  RingKnobControl(const iplug::igraphics::IRECT& bounds, int paramIdx,
                  const iplug::igraphics::IColor& accent);

  // The faint ring, then the value track.
  void DrawIndicatorTrack(iplug::igraphics::IGraphics& g, float angle, float cx, float cy,
                          float radius) override;

  iplug::igraphics::IColor mTrackBackColor;

protected:
  RingKnobControl(const iplug::igraphics::IRECT& bounds, int paramIdx, const iplug::igraphics::IVStyle& style,
                  const iplug::igraphics::IColor& trackBackColor);

  // The knobs' style: no frame, shadow, label or value, pointer kept visible; kFG the knob's body.
  static iplug::igraphics::IVStyle KnobStyle(const iplug::igraphics::IColor& body,
                                             const iplug::igraphics::IColor& accent);
};

} // namespace kestrovanmixer::editor
