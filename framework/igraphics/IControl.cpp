/*
 * Implements the control base. Each control has value slots, and each slot holds a parameter index
 * and a normalised value. A user change reaches the host through SetDirty(true). It sends each
 * chosen slot's value through the delegate, reads back the parameter's normalised value, shows it
 * on the other controls of that parameter, then calls the action function. Values from the plug-in
 * arrive through SetValueFromDelegate, which stores and redraws without sending. Text entry opens
 * in PromptUserInput and returns through OnTextEntryCompletion. The stock text, panel and SVG
 * controls ignore the mouse and only draw.
 */
#include "framework/igraphics/IControl.h"

#include <cmath>

#include "framework/igraphics/IGraphics.h"
#include "framework/iplug/IEditorDelegate.h"

namespace iplug
{
namespace igraphics
{

IControl::IControl(const IRECT& bounds, int paramIdx, IActionFunction actionFunc)
    : mRECT(bounds), mTargetRECT(bounds), mActionFunc(std::move(actionFunc))
{
  mVals.push_back({paramIdx, 0.0});
}

IControl::IControl(const IRECT& bounds, std::initializer_list<int> params, IActionFunction actionFunc)
    : mRECT(bounds), mTargetRECT(bounds), mActionFunc(std::move(actionFunc))
{
  for (int paramIdx : params)
    mVals.push_back({paramIdx, 0.0});
  // An empty list still gets one unbound slot, so NVals() is at least 1. For example, IControl(r,
  // {}) has GetParamIdx(0) == kNoParameter.
  if (mVals.empty()) mVals.push_back({kNoParameter, 0.0});
}

IControl::~IControl() = default;

void IControl::OnMouseDown(float, float, const IMouseMod&) {}

void IControl::OnMouseUp(float, float, const IMouseMod&) {}

void IControl::OnMouseDrag(float, float, float, float, const IMouseMod&) {}

void IControl::OnMouseDblClick(float x, float y, const IMouseMod&)
{
  // With one slot this resets slot 0. With several, kNoValIdx makes SetValueToDefault reset every
  // bound slot.
  SetValueToDefault(GetValIdxForPos(x, y));
}

void IControl::OnMouseWheel(float, float, const IMouseMod&, float) {}

void IControl::OnMouseOver(float, float, const IMouseMod&)
{
  // OnMouseOver comes at every move, so only entering the control marks it for redrawing.
  if (!mMouseIsOver) SetDirty(false);
  mMouseIsOver = true;
}

void IControl::OnMouseOut()
{
  if (mMouseIsOver) SetDirty(false);
  mMouseIsOver = false;
}

void IControl::OnMsgFromDelegate(int, int, const void*) {}

void IControl::OnPopupMenuSelection(IPopupMenu*, int) {}

void IControl::OnTextEntryCompletion(const char* str, int valIdx)
{
  // GetParam is null for an unbound or out-of-range slot and when the control is not attached. A
  // negative valIdx therefore does nothing.
  const IParam* param = GetParam(valIdx);
  if (!str || !param || !mDelegate) return;
  double value = 0.0;
  // Text the parameter cannot parse is dropped and nothing is sent.
  if (!param->StringToValue(str, value)) return;
  const int paramIdx = GetParamIdx(valIdx);
  // Begin and End wrap the send as one complete host edit.
  mDelegate->BeginInformHostOfParamChangeFromUI(paramIdx);
  mDelegate->SendParameterValueFromUI(paramIdx, param->ToNormalized(value));
  mDelegate->EndInformHostOfParamChangeFromUI(paramIdx);
  // The value is read back after the send because the parameter may have stepped it. Each control
  // of the parameter, this one included, then shows that value in its own slot.
  const double normalized = param->GetNormalized();
  if (mGraphics)
    mGraphics->ForControlWithParam(paramIdx, [&](IControl& c)
                                   { c.SetValueFromUserInput(normalized, c.LinkedToParam(paramIdx)); });
}

int IControl::GetValIdxForPos(float, float) const
{
  // With one slot a point always maps to it. With several, the base cannot tell which slot is
  // meant.
  return NVals() == 1 ? 0 : kNoValIdx;
}

void IControl::SetDirty(bool triggerAction, int valIdx)
{
  mDirty = true;
  // Without an action only the redraw flag is set. Nothing is sent and the action function is not
  // called.
  if (!triggerAction) return;
  for (int i = 0; i < NVals(); ++i)
  {
    // kNoValIdx selects every slot, and any other index selects only that slot.
    if (valIdx != kNoValIdx && i != valIdx) continue;
    const int paramIdx = GetParamIdx(i);
    const IParam* param = GetParam(i);
    if (!param || !mDelegate) continue;
    mDelegate->SendParameterValueFromUI(paramIdx, GetValue(i));
    // The parameter may have stepped the value: every control of it shows what the host got.
    const double normalized = param->GetNormalized();
    if (mGraphics)
      mGraphics->ForControlWithParam(paramIdx,
                                     [&](IControl& c)
                                     {
                                       if (&c != this)
                                         c.SetValueFromUserInput(normalized, c.LinkedToParam(paramIdx));
                                     });
  }
  // The action runs once per call after all sends, even when no slot was bound.
  if (mActionFunc) mActionFunc(this);
}

void IControl::SetValue(double value, int valIdx)
{
  // An out-of-range slot or a non-finite value is ignored. Other values are clamped, so 1.3 is
  // stored as 1.0.
  if (valIdx < 0 || valIdx >= NVals() || !std::isfinite(value)) return;
  mVals[static_cast<size_t>(valIdx)].value = std::clamp(value, 0.0, 1.0);
}

double IControl::GetValue(int valIdx) const
{
  return valIdx >= 0 && valIdx < NVals() ? mVals[static_cast<size_t>(valIdx)].value : 0.0;
}

void IControl::SetValueFromDelegate(double value, int valIdx)
{
  // An unchanged value returns before redrawing. The comparison happens before clamping, so 1.3 on
  // a slot holding 1.0 is stored (as 1.0) and redrawn.
  if (valIdx < 0 || valIdx >= NVals() || GetValue(valIdx) == value) return;
  SetValue(value, valIdx);
  SetDirty(false);
}

void IControl::SetValueFromUserInput(double value, int valIdx)
{
  // Handled like a plug-in value: stored and redrawn, never sent again, which avoids a loop
  // between the controls of one parameter.
  SetValueFromDelegate(value, valIdx);
}

double IControl::DefaultValue(int valIdx) const
{
  const IParam* param = GetParam(valIdx);
  return param ? param->GetDefault(true) : GetValue(valIdx);
}

void IControl::SetValueToDefault(int valIdx)
{
  for (int i = 0; i < NVals(); ++i)
  {
    // Unbound slots are skipped. Each reset slot goes through its own SetDirty(true, i), so the
    // action function runs once per reset slot.
    if ((valIdx != kNoValIdx && i != valIdx) || !GetParam(i)) continue;
    SetValue(DefaultValue(i), i);
    SetDirty(true, i);
  }
}

void IControl::SetNVals(int nVals)
{
  // At least one slot is kept, so SetNVals(0) leaves one. Added slots take ValueSlot's defaults:
  // unbound, value 0.
  mVals.resize(static_cast<size_t>(std::max(1, nVals)));
}

int IControl::GetParamIdx(int valIdx) const
{
  return valIdx >= 0 && valIdx < NVals() ? mVals[static_cast<size_t>(valIdx)].paramIdx : kNoParameter;
}

void IControl::SetParamIdx(int paramIdx, int valIdx)
{
  if (valIdx >= 0 && valIdx < NVals()) mVals[static_cast<size_t>(valIdx)].paramIdx = paramIdx;
}

const IParam* IControl::GetParam(int valIdx) const
{
  const int paramIdx = GetParamIdx(valIdx);
  // Parameter indices at or below kNoParameter, or a control that is not attached, give null.
  return mDelegate && paramIdx > kNoParameter ? mDelegate->GetParam(paramIdx) : nullptr;
}

int IControl::LinkedToParam(int paramIdx) const
{
  // An unbound index never matches, even though unbound slots hold kNoParameter.
  if (paramIdx <= kNoParameter) return kNoValIdx;
  for (int i = 0; i < NVals(); ++i)
    if (mVals[static_cast<size_t>(i)].paramIdx == paramIdx) return i;
  return kNoValIdx;
}

void IControl::SetText(const IText& text)
{
  mText = text;
  SetDirty(false);
}

void IControl::Hide(bool hide)
{
  if (mHide == hide) return;
  mHide = hide;
  // A hidden control drops its hover state so it does not show hovered once it reappears.
  if (hide) mMouseIsOver = false;
  SetDirty(false);
}

void IControl::SetDisabled(bool disable)
{
  if (mDisabled == disable) return;
  mDisabled = disable;
  SetDirty(false);
}

void IControl::SetTargetAndDrawRECTs(const IRECT& bounds)
{
  mRECT = bounds;
  mTargetRECT = bounds;
  // OnResize runs before the redraw, so a control can lay out again at its new size.
  OnResize();
  SetDirty(false);
}

void IControl::PromptUserInput(int valIdx)
{
  PromptUserInput(mRECT, valIdx);
}

void IControl::PromptUserInput(const IRECT& bounds, int valIdx)
{
  const IParam* param = GetParam(valIdx);
  // Nothing opens without a parameter, when the control is not attached, or while any control
  // already has a text entry open.
  if (!param || !mGraphics || mGraphics->GetControlInTextEntry()) return;
  WDL_String display;
  param->GetDisplay(display);
  mGraphics->CreateTextEntry(*this, mText, bounds, display.Get(), valIdx);
}

// ITextControl ------------------------------------------------------------------------------------

ITextControl::ITextControl(const IRECT& bounds, const char* str, const IText& text, const IColor& BGColor,
                           bool setBoundsBasedOnStr)
    : IControl(bounds), mStr(str ? str : ""), mBGColor(BGColor), mSetBoundsBasedOnStr(setBoundsBasedOnStr)
{
  mText = text;
  // A text control never takes the mouse; clicks go to whatever is under it.
  mIgnoreMouse = true;
}

void ITextControl::OnInit()
{
  // Measuring needs the UI, so bounds are fitted at attach time. SetBoundsBasedOnStr does nothing
  // before that.
  if (mSetBoundsBasedOnStr) SetBoundsBasedOnStr();
}

void ITextControl::Draw(IGraphics& g)
{
  if (!mBGColor.IsTransparent()) g.FillRect(mBGColor, mRECT, &mBlend);
  // The text is fitted to the rectangle's width before drawing.
  if (!mStr.empty()) g.DrawText(mText, g.FitText(mText, mStr, mRECT.W()).c_str(), mRECT, &mBlend);
}

void ITextControl::SetStr(const char* str)
{
  const char* text = str ? str : "";
  // The same text causes no remeasure and no redraw.
  if (mStr == text) return;
  mStr = text;
  if (mSetBoundsBasedOnStr) SetBoundsBasedOnStr();
  SetDirty(false);
}

void ITextControl::SetBoundsBasedOnStr()
{
  if (!GetUI()) return;
  IRECT bounds = mRECT;
  GetUI()->MeasureText(mText, mStr.c_str(), bounds);
  SetTargetAndDrawRECTs(bounds);
}

// IPanelControl -----------------------------------------------------------------------------------

IPanelControl::IPanelControl(const IRECT& bounds, const IPattern& pattern, bool drawFrame)
    : IControl(bounds), mPattern(pattern), mDrawFrame(drawFrame)
{
  mIgnoreMouse = true;
}

void IPanelControl::Draw(IGraphics& g)
{
  g.FillRect(mPattern.mColor, mRECT, &mBlend);
  // The frame is inset half a pixel so a one-pixel line falls inside the rectangle. It is drawn in
  // a contrast-shifted version of the fill colour.
  if (mDrawFrame) g.DrawRect(mPattern.mColor.WithContrast(-0.5f), mRECT.GetPadded(-0.5f), &mBlend);
}

void IPanelControl::SetPattern(const IPattern& pattern)
{
  mPattern = pattern;
  SetDirty(false);
}

// ISVGControl -------------------------------------------------------------------------------------

ISVGControl::ISVGControl(const IRECT& bounds, const ISVG& svg) : IControl(bounds), mSVG(svg)
{
  mIgnoreMouse = true;
}

void ISVGControl::Draw(IGraphics& g)
{
  g.DrawSVG(mSVG, mRECT, &mBlend);
}

void ISVGControl::SetSVG(const ISVG& svg)
{
  mSVG = svg;
  SetDirty(false);
}

} // namespace igraphics
} // namespace iplug
