#pragma once
// The two-position switch that chooses the editor's view (left "CONTROLS", right "METERS"). A press
// on the other side moves the knob there and calls back with the new side; a press on the chosen
// side does nothing. No parameter. UI thread.

#include <functional>
#include <string>

#include "framework/igraphics/IControl.h"

namespace kestrovanmixer::editor
{

class ViewSwitchControl : public iplug::igraphics::IControl
{
public:
  // Called with the new side: true for the right.
  using SideFunction = std::function<void(bool rightSide)>;

  ViewSwitchControl(const iplug::igraphics::IRECT& bounds, const char* leftLabel, const char* rightLabel,
                    float knobWidth, const iplug::igraphics::IText& text,
                    const iplug::igraphics::IColor& knobColor, const iplug::igraphics::IColor& outlineColor,
                    const iplug::igraphics::IColor& labelColor,
                    const iplug::igraphics::IColor& activeLabelColor, bool rightSide, SideFunction onChange);

  void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void Draw(iplug::igraphics::IGraphics& g) override;

  bool IsRightSide() const { return mRightSide; }

  std::string mLeftLabel;
  std::string mRightLabel;
  float mKnobWidth;
  iplug::igraphics::IColor mKnobColor;
  iplug::igraphics::IColor mOutlineColor;
  iplug::igraphics::IColor mLabelColor;
  iplug::igraphics::IColor mActiveLabelColor;
  bool mRightSide;
  SideFunction mOnChange;
};

} // namespace kestrovanmixer::editor
