#pragma once
// The present automatic gain of this microphone: a bar from the 0 dB mark on a scale of -30 to
// +12 dB. The value v stands for (dB + 30) / 42; the idle refresh sets it. Ignores the mouse. UI thread.

#include "framework/igraphics/IControl.h"

namespace kestrovanmixer::editor
{

class GainMeterControl : public iplug::igraphics::IControl
{
public:
  // Starts at 0 dB. barColor is the accent.
  GainMeterControl(const iplug::igraphics::IRECT& bounds, const iplug::igraphics::IColor& barColor);

  void Draw(iplug::igraphics::IGraphics& g) override;

  iplug::igraphics::IColor mWellColor{255, 15, 15, 15};
  iplug::igraphics::IColor mFrameColor{18, 250, 250, 250};
  iplug::igraphics::IColor mBarColor;
  iplug::igraphics::IColor mZeroLineColor{255, 250, 250, 250};
};

} // namespace kestrovanmixer::editor
