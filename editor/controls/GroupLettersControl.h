#pragma once
// Four cells "A" to "D" that choose the Group parameter (four values): a press on a cell selects
// it as one complete host edit. UI thread.

#include "framework/igraphics/IControl.h"

namespace kestrovanmixer::editor
{

class GroupLettersControl : public iplug::igraphics::IControl
{
public:
  // selectedColor is the accent; text is the letters' style.
  GroupLettersControl(const iplug::igraphics::IRECT& bounds, int paramIdx,
                      const iplug::igraphics::IText& text, const iplug::igraphics::IColor& selectedColor);

  void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  // The second press of a double click selects again, like any press: resetting to the default
  // would turn a quick double click on "C" into "A".
  void OnMouseDblClick(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void Draw(iplug::igraphics::IGraphics& g) override;

  // Cell i of 0..3, over the control's full height.
  iplug::igraphics::IRECT CellRect(int i) const;

  iplug::igraphics::IColor mSelectedColor;
  iplug::igraphics::IColor mCellColor{56, 250, 250, 250};
  float mCellWidth = 26.f;
  float mCellGap = 4.f;
};

} // namespace kestrovanmixer::editor
