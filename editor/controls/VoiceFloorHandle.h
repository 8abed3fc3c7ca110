#pragma once
// The voice floor handle over the input meter: a dashed line across the meter well at the Voice
// Floor level and a triangular grip right of it, dragged or typed ("off" or a number). While the
// automatic floor is on it shows that floor instead, and grabbing the handle switches it off and
// starts from where it stood. User-interface thread.

#include "framework/igraphics/IControl.h"

namespace kestrovanmixer::editor
{

class VoiceFloorHandle : public iplug::igraphics::IControl
{
public:
  // Bound to the floor parameter; wellRect is the meter well the floor scale spans; handleColor
  // draws the line and grip while the floor is on. Set mAutoParamIdx after construction.
  VoiceFloorHandle(const iplug::igraphics::IRECT& bounds, int floorParamIdx,
                   const iplug::igraphics::IRECT& wellRect, const iplug::igraphics::IColor& handleColor);

  void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseOut() override;
  void OnTextEntryCompletion(const char* str, int valIdx) override;
  void Draw(iplug::igraphics::IGraphics& g) override;
  // Only from the well's right edge rightwards: the meter keeps everything left of it.
  bool IsHit(float x, float y) const override;

  // The automatic floor switch is on.
  bool IsAutoFloor() const;
  void DrawAutoFloor(iplug::igraphics::IGraphics& g);
  // Sends the floor for a pointer height; the bottom 2 % of the well switches the floor off.
  void SetValueFromY(float y);
  // Turns the automatic floor off as one complete host edit and shows it on its controls.
  void SwitchAutoFloorOff();
  // The idle refresh's automatic floor: redrawn when the switch changed, and while it is on when the
  // floor moved visibly.
  void ShowAutoFloor(float floorDb);

  iplug::igraphics::IRECT mWellRect;
  float mLowDb = -60.f;
  float mHighDb = 0.f;
  iplug::igraphics::IText mLabelText;
  iplug::igraphics::IColor mHandleColor;
  float mUnit = 1.f;
  iplug::igraphics::IColor mOffColor{90, 250, 250, 250};
  iplug::igraphics::IColor mTextBackColor{255, 20, 20, 20};
  bool mTextBelowWell = true;
  iplug::igraphics::IText mEntryText;
  bool mDragging = false;
  bool mHover = false;
  float mGrabOffset = 0.f;
  int mAutoParamIdx = -1;
  // Kept by ShowAutoFloor.
  float mAutoFloorDb = -60.f;
  bool mAutoShown = false;

private:
  // The floor's plain value (the parameter's minimum when unbound).
  double FloorValue() const;
  bool IsOff(double value) const;
  float YOfDb(double db) const;
  iplug::igraphics::IRECT TextBand() const;
  void DrawDashes(iplug::igraphics::IGraphics& g, const iplug::igraphics::IColor& color, float y);
  void DrawText(iplug::igraphics::IGraphics& g, const char* text);
};

} // namespace kestrovanmixer::editor
