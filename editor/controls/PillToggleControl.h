#pragma once
// A rounded on/off pill bound to a switch parameter: a press flips it as one complete host edit.
// A dot at the left and the pill's outline light up while the pill is lit (on, or off when
// litWhenOff). UI thread.

#include <string>

#include "framework/igraphics/IControl.h"

namespace kestrovanmixer::editor
{

class PillToggleControl : public iplug::igraphics::IControl
{
public:
  // accent colours the lit dot (its alpha is replaced by 255); the dot's diameter is 5 * dotScale.
  PillToggleControl(const iplug::igraphics::IRECT& bounds, int paramIdx, const char* offText,
                    const char* onText, const iplug::igraphics::IText& text, float dotScale,
                    const iplug::igraphics::IColor& accent, bool litWhenOff);

  // Any button.
  void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  // The second press of a double click flips again, like any press, instead of resetting.
  void OnMouseDblClick(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void Draw(iplug::igraphics::IGraphics& g) override;

  iplug::igraphics::IColor mPillColor{255, 20, 20, 20};
  iplug::igraphics::IColor mOutlineColor{56, 250, 250, 250};
  iplug::igraphics::IColor mOutlineLitColor{107, 250, 250, 250};
  iplug::igraphics::IColor mDotLitColor;
  iplug::igraphics::IColor mDotColor{56, 250, 250, 250};
  std::string mOffText;
  std::string mOnText;
  iplug::igraphics::IText mPillText;
  float mDotScale;
  bool mLitWhenOff;
};

} // namespace kestrovanmixer::editor
