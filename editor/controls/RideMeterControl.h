#pragma once
// The present ride amount: a bar up or down from a centre line, full scale mRangeDb each way. The
// value v stands for 0.5 + ride dB / (2 * mRangeDb); the idle refresh sets it. Ignores the mouse.
// UI thread.

#include "framework/igraphics/IControl.h"

namespace kestrovanmixer::editor
{

class RideMeterControl : public iplug::igraphics::IControl
{
public:
  // Starts at no ride. upColor is the accent; text is the control's own style (the meter draws no
  // text).
  RideMeterControl(const iplug::igraphics::IRECT& bounds, const iplug::igraphics::IColor& upColor,
                   const iplug::igraphics::IText& text = iplug::igraphics::IText());

  void Draw(iplug::igraphics::IGraphics& g) override;

  float mRangeDb = 18.f;
  // Height kept free at the top; the column starts below it.
  float mTextBandHeight = 0.f;
  float mBarWidth = 8.f;
  iplug::igraphics::IColor mWellColor{255, 15, 15, 15};
  iplug::igraphics::IColor mUpColor;
  iplug::igraphics::IColor mDownColor{255, 240, 240, 240};
  iplug::igraphics::IColor mCentreLineColor{133, 250, 250, 250};
};

} // namespace kestrovanmixer::editor
