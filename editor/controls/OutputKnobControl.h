#pragma once
// The Output knob: a small knob at the bottom of its rectangle with a value pill above it while
// hovered or turned; Alt-click resets it to its default and a double click takes a typed value.
// User-interface thread.

#include "editor/controls/RingKnobControl.h"

namespace kestrovanmixer::editor
{

class OutputKnobControl : public RingKnobControl
{
public:
  // Bound to paramIdx; the knob is mKnobSize square at the bottom centre of bounds, the space above
  // it holds the pill.
  OutputKnobControl(const iplug::igraphics::IRECT& bounds, int paramIdx,
                    const iplug::igraphics::IColor& accent);

  void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseOut() override;
  void OnResize() override;
  void OnTextEntryCompletion(const char* str, int valIdx) override;
  void Draw(iplug::igraphics::IGraphics& g) override;

  iplug::igraphics::IColor mValuePillColor{255, 30, 30, 30};
  iplug::igraphics::IColor mValuePillFrameColor{36, 250, 250, 250};
  iplug::igraphics::IText mValueText;
  iplug::igraphics::IText mEntryText;
  float mKnobSize = 22.f;
  bool mPressed = false;
};

} // namespace kestrovanmixer::editor
