/*
 * A triangle handle beside a level well sets a floor parameter in dB. The mapping is linear from
 * mHighDb at the well's top to mLowDb at its bottom, and the bottom sliver means off, which is the
 * parameter's minimum. A second parameter at mAutoParamIdx selects an auto floor. While auto is
 * on, the handle is drawn hollow at mAutoFloorDb, which ShowAutoFloor feeds. Any press or accepted
 * typed value first turns auto off. Hovering or dragging shows a text band beside the well, and a
 * double click opens an entry there that accepts a number or "off".
 */
#include "editor/controls/VoiceFloorHandle.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "editor/controls/TypedValues.h"
#include "framework/igraphics/IGraphics.h"
#include "framework/iplug/IEditorDelegate.h"
#include "framework/iplug/TextUtils.h"

namespace kestrovanmixer::editor
{

using namespace iplug::igraphics;
using iplug::FormatFixed;

namespace
{
// A press this close to the grip (in units) takes it where it stands instead of jumping.
constexpr float kGrabUnits = 8.f;
// The bottom of the well that switches the floor off.
constexpr float kOffFraction = 0.98f;
} // namespace

VoiceFloorHandle::VoiceFloorHandle(const IRECT& bounds, int floorParamIdx, const IRECT& wellRect,
                                   const IColor& handleColor)
    : IControl(bounds, floorParamIdx), mWellRect(wellRect),
      mLabelText(10.f, IColor(133, 250, 250, 250), "Roboto-Regular", EAlign::Center, EVAlign::Middle, 0.f,
                 IColor(255, 255, 255, 255), IColor(255, 0, 0, 0)),
      mHandleColor(handleColor),
      mEntryText(12.5f, IColor(255, 250, 250, 250), "Roboto-Regular", EAlign::Center, EVAlign::Middle, 0.f,
                 IColor(255, 30, 30, 30), IColor(255, 250, 250, 250))
{
}

bool VoiceFloorHandle::IsAutoFloor() const
{
  const iplug::IParam* param = GetDelegate() ? GetDelegate()->GetParam(mAutoParamIdx) : nullptr;
  // Auto counts as on at 0.5 and above; a missing delegate or parameter reads as off.
  return param && param->Value() >= 0.5;
}

double VoiceFloorHandle::FloorValue() const
{
  const iplug::IParam* param = GetParam();
  // Without a parameter, the floor reads as mLowDb.
  return param ? param->Value() : mLowDb;
}

bool VoiceFloorHandle::IsOff(double value) const
{
  const iplug::IParam* param = GetParam();
  // The tiny tolerance absorbs rounding at the minimum. With no parameter, the floor reads as off.
  return !param || value <= param->GetMin() + 0.000001;
}

float VoiceFloorHandle::YOfDb(double db) const
{
  // Example: with high 0 and low -60, -15 dB lands a quarter of the way down. Values outside the
  // range are pinned to the well's ends. The span is floored at 1 dB so a collapsed range cannot
  // divide by zero.
  const double t = std::clamp((mHighDb - db) / std::max(1.f, mHighDb - mLowDb), 0.0, 1.0);
  return mWellRect.T + mWellRect.H() * static_cast<float>(t);
}

IRECT VoiceFloorHandle::TextBand() const
{
  // The band spans the control's width between the well and the control's bottom or top edge.
  return mTextBelowWell ? IRECT(mRECT.L, mWellRect.B, mRECT.R, mRECT.B)
                        : IRECT(mRECT.L, mRECT.T, mRECT.R, mWellRect.T);
}

bool VoiceFloorHandle::IsHit(float x, float y) const
{
  // Only the strip at and right of the well's right edge responds.
  return x >= mWellRect.R && mRECT.Contains(x, y);
}

void VoiceFloorHandle::DrawDashes(IGraphics& g, const IColor& color, float y)
{
  const float s = mUnit, end = mWellRect.R + 2.f * s;
  // Guards a zero or negative unit, which would never advance.
  if (!(s > 0.f)) return;
  // Draws dashes 3 units long every 6 units, from 2 units left of the well to 2 units past it. The
  // last dash is cut at end.
  for (float x = mWellRect.L - 2.f * s; x < end; x += 6.f * s)
    g.DrawLine(color, x, y, std::min(end, x + 3.f * s), y, &mBlend, s);
}

void VoiceFloorHandle::DrawText(IGraphics& g, const char* text)
{
  // The band shows only while hovered or dragging.
  if (!mHover && !mDragging) return;
  const IRECT band = TextBand();
  g.FillRect(mTextBackColor, band, &mBlend);
  g.DrawText(mLabelText, text, band, &mBlend);
}

void VoiceFloorHandle::Draw(IGraphics& g)
{
  if (IsAutoFloor())
  {
    DrawAutoFloor(g);
    return;
  }
  const double v = FloorValue();
  const bool off = IsOff(v);
  const IColor& color = off ? mOffColor : mHandleColor;
  // The triangle's point sits 3 units right of the well at y, and its flat side 12.8 units further
  // right. Its height is 2 * kGrabUnits, the same span the grab test in OnMouseDown uses.
  const float y = YOfDb(v), s = mUnit, tip = mWellRect.R + 3.f * s, flat = tip + 12.8f * s;
  DrawDashes(g, color, y);
  const float xs[3] = {flat, tip, flat};
  const float ys[3] = {y - kGrabUnits * s, y, y + kGrabUnits * s};
  g.FillConvexPolygon(color, xs, ys, 3, &mBlend);
  // The label uses whole dB, while the entry uses one decimal.
  DrawText(g, off ? "floor off" : ("floor " + FormatFixed(v, 0) + " dB").c_str());
}

void VoiceFloorHandle::DrawAutoFloor(IGraphics& g)
{
  // Same geometry as the manual handle, but outlined in mOffColor instead of filled.
  const float y = YOfDb(mAutoFloorDb), s = mUnit, tip = mWellRect.R + 3.f * s, flat = tip + 12.8f * s;
  DrawDashes(g, mOffColor, y);
  g.DrawTriangle(mOffColor, flat, y - kGrabUnits * s, tip, y, flat, y + kGrabUnits * s, &mBlend, 1.5f * s);
  DrawText(g, "floor auto");
}

void VoiceFloorHandle::SwitchAutoFloorOff()
{
  iplug::IEditorDelegate* delegate = GetDelegate();
  if (!delegate || !delegate->GetParam(mAutoParamIdx)) return;
  delegate->BeginInformHostOfParamChangeFromUI(mAutoParamIdx);
  delegate->SendParameterValueFromUI(mAutoParamIdx, 0.0);
  delegate->EndInformHostOfParamChangeFromUI(mAutoParamIdx);
  // Also pushes 0 through the delegate, so controls of the auto parameter show the change.
  delegate->SendParameterValueFromDelegate(mAutoParamIdx, 0.0, true);
}

void VoiceFloorHandle::SetValueFromY(float y)
{
  const iplug::IParam* param = GetParam();
  if (!param) return;
  // Past kOffFraction the value snaps to the minimum. Example: on a 100-unit well, the bottom 2
  // units switch the floor off.
  const float t = std::clamp((y - mWellRect.T) / std::max(1.f, mWellRect.H()), 0.f, 1.f);
  // Otherwise this is the inverse of YOfDb. Example: with high 0 and low -60, t = 0.5 gives -30
  // dB.
  const double v = t > kOffFraction ? param->GetMin() : mHighDb - std::max(1.f, mHighDb - mLowDb) * t;
  SetValue(param->ToNormalized(std::clamp(v, param->GetMin(), param->GetMax())));
  // true triggers the control's action, which reports the new value.
  SetDirty(true);
}

void VoiceFloorHandle::OnMouseDown(float, float y, const IMouseMod&)
{
  const iplug::IParam* param = GetParam();
  if (!param) return;
  if (IsAutoFloor())
  {
    SwitchAutoFloorOff();
    // Starts the drag from where the auto floor stood, not from the older manual value.
    SetValue(param->ToNormalized(std::clamp<double>(mAutoFloorDb, param->GetMin(), param->GetMax())));
    SetDirty(true);
  }
  mDragging = true;
  const float grip = YOfDb(FloorValue());
  // A press within kGrabUnits of the grip keeps its offset so the handle does not jump; a press
  // elsewhere moves the handle to the press.
  if (std::fabs(y - grip) <= kGrabUnits * mUnit)
  {
    // OnMouseDrag adds this back, keeping the same point of the triangle under the pointer.
    mGrabOffset = grip - y;
    SetDirty(false);
  }
  else
  {
    mGrabOffset = 0.f;
    SetValueFromY(y);
  }
}

void VoiceFloorHandle::OnMouseDrag(float, float y, float, float, const IMouseMod&)
{
  if (mDragging) SetValueFromY(y + mGrabOffset);
}

void VoiceFloorHandle::OnMouseUp(float, float, const IMouseMod&)
{
  mDragging = false;
  SetDirty(false);
}

void VoiceFloorHandle::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  IControl::OnMouseOver(x, y, mod);
  // Redraws only on entry, when the text band first appears.
  if (!mHover) SetDirty(false);
  mHover = true;
}

void VoiceFloorHandle::OnMouseOut()
{
  IControl::OnMouseOut();
  mHover = false;
  // Leaving the control ends a drag and hides the band.
  mDragging = false;
  SetDirty(false);
}

void VoiceFloorHandle::OnMouseDblClick(float, float, const IMouseMod&)
{
  mDragging = false;
  const double v = FloorValue();
  // Seeds the entry with the auto floor, "off", or the current floor, each to one decimal.
  const std::string text = IsAutoFloor() ? FormatFixed(mAutoFloorDb, 1)
                           : IsOff(v)    ? "off"
                                         : FormatFixed(v, 1);
  if (!GetUI() || GetUI()->GetControlInTextEntry()) return;
  mTextEntryLength = 16;
  GetUI()->CreateTextEntry(*this, mEntryText, TextBand(), text.c_str(), kNoValIdx);
}

void VoiceFloorHandle::OnTextEntryCompletion(const char* str, int)
{
  const iplug::IParam* param = GetParam();
  if (!param || !str) return;
  // "Off" is typed as a word but sent as the minimum, formatted to three decimals, so the
  // parameter's parser can read it.
  const bool off = IsOffText(str);
  // Auto is switched off only for text that will take effect; unparsable text leaves auto on.
  if (IsAutoFloor() && (off || param->NumberTextToValue(str))) SwitchAutoFloorOff();
  SetParamFromText(*this, GetParamIdx(), off ? FormatFixed(param->GetMin(), 3).c_str() : str);
  SetDirty(false);
}

void VoiceFloorHandle::ShowAutoFloor(float floorDb)
{
  const bool autoFloor = IsAutoFloor();
  // Changes under 0.05 dB are ignored, so small movements cause no redraw.
  const bool moved = std::fabs(floorDb - mAutoFloorDb) >= 0.05f;
  if (moved) mAutoFloorDb = floorDb;
  // Redraws when auto turns on or off, or while auto is shown and the floor has moved.
  if (autoFloor != mAutoShown || (autoFloor && moved)) SetDirty(false);
  mAutoShown = autoFloor;
}

} // namespace kestrovanmixer::editor
