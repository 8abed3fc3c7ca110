#pragma once
// The triangle in the editor's bottom-right corner: dragging it rescales the editor (the larger of
// the two movements counts, in units of the window at its present draw scale), held to
// mMinScale..mMaxScale; a double click returns to scale 1. It resizes through IGraphics::Resize,
// which the plug-in's size rules see, so it needs nothing of the plug-in. No parameter. UI thread.

#include "framework/igraphics/IControl.h"

namespace kestrovanmixer::editor
{

class CornerScaleControl : public iplug::igraphics::IControl
{
public:
  // baseWidth: the editor's width at scale 1.
  CornerScaleControl(const iplug::igraphics::IRECT& bounds, float baseWidth);

  void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseOut() override;
  void Draw(iplug::igraphics::IGraphics& g) override;

  float mBaseWidth;
  float mMinScale = 0.75f;
  float mMaxScale = 2.f;
  iplug::igraphics::IColor mColor{36, 250, 250, 250};
  iplug::igraphics::IColor mHoverColor{90, 250, 250, 250};
  // The drag in progress: the scaled width at the press and the movement since.
  float mStartWidth = 0.f;
  float mDragSum = 0.f;
  // The resize cursor is shown, and the cursor it replaced.
  bool mCursorSet = false;
  iplug::igraphics::ECursor mSavedCursor = iplug::igraphics::ECursor::ARROW;

private:
  void StartDrag();
};

} // namespace kestrovanmixer::editor
