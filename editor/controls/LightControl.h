#pragma once
// A small lamp, lit while the value is above 0.5 (this microphone leads its group); the idle
// refresh sets the value. A lit lamp has a halo 2 units outside its rectangle, within the margin
// the frame loop repaints around every control. Ignores the mouse. UI thread.

#include "framework/igraphics/IControl.h"

namespace kestrovanmixer::editor
{

// The alpha of a lit lamp's halo, here and on the group's strips.
inline constexpr int kLampHaloAlpha = 60;

class LightControl : public iplug::igraphics::IControl
{
public:
  // litColor is the accent.
  LightControl(const iplug::igraphics::IRECT& bounds, const iplug::igraphics::IColor& litColor);

  void Draw(iplug::igraphics::IGraphics& g) override;

  iplug::igraphics::IColor mLitColor;
  iplug::igraphics::IColor mUnlitColor{41, 250, 250, 250};
};

} // namespace kestrovanmixer::editor
