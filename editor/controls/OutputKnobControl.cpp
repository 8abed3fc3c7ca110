/*
 * Places the knob as a mKnobSize square at the bottom centre of the rectangle and draws a value
 * pill above it while the knob is hovered or pressed. OnResize sets the knob and hit rectangles
 * that Draw and the text entry measure from. A double click opens an entry over the pill, and
 * completing it writes the typed text to the parameter.
 */
#include "editor/controls/OutputKnobControl.h"

#include "editor/controls/TypedValues.h"
#include "framework/igraphics/IGraphics.h"
#include "framework/iplug/IParam.h"

namespace kestrovanmixer::editor
{

using namespace iplug::igraphics;

namespace
{
// Both texts are white, 12.5 and centred; only the entry background differs between the shown
// value and the typed one.
IText PillText(const IColor& entryBack)
{
  return IText(12.5f, IColor(255, 250, 250, 250), "Roboto-Regular", EAlign::Center, EVAlign::Middle, 0.f,
               entryBack, IColor(255, 250, 250, 250));
}
} // namespace

OutputKnobControl::OutputKnobControl(const IRECT& bounds, int paramIdx, const IColor& accent)
    : RingKnobControl(
          bounds, paramIdx,
          [&]
          {
            IVStyle style = KnobStyle(IColor(255, 19, 19, 19), accent);
            style.widgetFrac = 0.92f;
            return style;
          }(),
          IColor(36, 250, 250, 250)),
      mValueText(PillText(DEFAULT_TEXTENTRY_BGCOLOR)), mEntryText(PillText(IColor(255, 30, 30, 30)))
{
}

void OutputKnobControl::OnResize()
{
  RingKnobControl::OnResize();
  // Clears any hover from before the resize, so no pill shows until the pointer moves over the
  // knob again.
  mMouseIsOver = false;
  const float cx = mRECT.MW(), half = 0.5f * mKnobSize;
  // With mRECT 60 wide (L = 0), B = 100 and mKnobSize 22: cx = 30, and the knob spans x 19..41 and
  // y 78..100.
  mWidgetBounds = IRECT(cx - half, mRECT.B - mKnobSize, cx + half, mRECT.B);
  // Only the knob takes the mouse; the pill space above it does not.
  mTargetRECT = mWidgetBounds;
}

void OutputKnobControl::Draw(IGraphics& g)
{
  DrawWidget(g);
  const iplug::IParam* param = GetParam();
  if (!(mMouseIsOver || mPressed) || !param) return;
  const float cx = mRECT.MW(), top = mWidgetBounds.T;
  const IRECT pill(cx - 30.f, top - 24.f, cx + 30.f, top - 5.f);
  g.FillRoundRect(mValuePillColor, pill, 4.f, &mBlend);
  g.DrawRoundRect(mValuePillFrameColor, pill.GetPadded(-0.5f), 4.f, &mBlend, 1.f);
  g.DrawText(mValueText, FormatSignedDb(param->Value(), true).c_str(), pill, &mBlend);
}

void OutputKnobControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  if (mod.A)
  {
    // Inside the press's host edit; no drag starts, so the following movement changes nothing.
    SetValueToDefault(kNoValIdx);
    return;
  }
  // Keeps the pill drawn while turning, even after the pointer leaves the knob.
  mPressed = true;
  RingKnobControl::OnMouseDown(x, y, mod);
}

void OutputKnobControl::OnMouseUp(float x, float y, const IMouseMod& mod)
{
  mPressed = false;
  RingKnobControl::OnMouseUp(x, y, mod);
}

void OutputKnobControl::OnMouseOut()
{
  mValueMouseOver = false;
  IControl::OnMouseOut();
  SetDirty(false);
}

void OutputKnobControl::OnMouseDblClick(float, float, const IMouseMod&)
{
  const iplug::IParam* param = GetParam();
  if (!param) return;
  mPressed = false;
  iplug::WDL_String display;
  param->GetDisplay(display);
  const float cx = mRECT.MW(), top = mWidgetBounds.T;
  // No second entry opens while any control holds one.
  if (!GetUI() || GetUI()->GetControlInTextEntry()) return;
  mTextEntryLength = 16;
  GetUI()->CreateTextEntry(*this, mEntryText, IRECT(cx - 32.f, top - 25.f, cx + 32.f, top - 5.f),
                           display.Get(), kNoValIdx);
}

void OutputKnobControl::OnTextEntryCompletion(const char* str, int)
{
  SetParamFromText(*this, GetParamIdx(), str);
  SetDirty(false);
}

} // namespace kestrovanmixer::editor
