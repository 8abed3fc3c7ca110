/*
 * Lays out, draws and handles the mouse for the vector controls. OnResize calls MakeRects, which
 * stores the label, value and widget rectangles in members that the draw and mouse methods read
 * later, so layout must run before either. Knob and slider gestures change the control's value and
 * call SetDirty(true) to send it; SetDirty also rebuilds the value text from the parameter. Track
 * controls split the widget into one rectangle per value slot, and the meter maps amplitudes or dB
 * levels onto those tracks.
 */
#include "framework/igraphics/IVectorControls.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "framework/iplug/IParam.h"

namespace iplug
{
namespace igraphics
{

namespace
{
// Fine adjustment (Shift or Control held) moves this many times less.
constexpr double kFineFactor = 10.0;

bool IsFine(const IMouseMod& mod)
{
  return mod.S || mod.C;
}

// One wheel step: 1 % of the range (0.1 % fine), but never less than one step of a stepped
// parameter, so that every notch changes something.
double WheelStep(const IControl& control, const IMouseMod& mod)
{
  // Example: a stepped parameter spanning 0..100 with step 5 gives 5/100 = 0.05, which beats 0.01,
  // so each notch moves one step. The range > 0 and step > 0 checks avoid dividing by zero.
  double step = IsFine(mod) ? 0.001 : 0.01;
  if (const IParam* param = control.GetParam())
  {
    const double range = param->GetRange();
    if (param->GetStepped() && range > 0.0 && param->GetStep() > 0.0)
      step = std::max(step, param->GetStep() / range);
  }
  return step;
}

// The control's value made the parameter's (stepped, constrained), once a gesture has sent it.
void SnapToParam(IControl& control)
{
  // Without a parameter this does nothing, and the control keeps its own value.
  if (const IParam* param = control.GetParam()) control.SetValue(param->GetNormalized());
}

float SinDeg(float degrees)
{
  // Converts degrees to radians for std::sin; std::cos below does the same.
  return static_cast<float>(std::sin(degrees * std::numbers::pi / 180.0));
}

float CosDeg(float degrees)
{
  return static_cast<float>(std::cos(degrees * std::numbers::pi / 180.0));
}
} // namespace

// --- IVectorBase --------------------------------------------------------------------------------------

IVectorBase::IVectorBase(IControl& control, const IVStyle& style, const char* label)
    : mStyle(style), mLabelStr(label ? label : ""), mControl(control)
{
}

void IVectorBase::SetColor(EVColor color, const IColor& value)
{
  mStyle.colorSpec.SetColor(color, value);
  // SetDirty(false) only redraws; the value is not sent anywhere.
  mControl.SetDirty(false);
}

void IVectorBase::SetStyle(const IVStyle& style)
{
  mStyle = style;
  // Text sizes and widgetFrac decide the layout, so the rectangles are rebuilt before redrawing.
  mControl.OnResize();
  mControl.SetDirty(false);
}

void IVectorBase::SetLabelStr(const char* label)
{
  mLabelStr = label ? label : "";
  // An empty label removes the label band in MakeRects, so the layout is redone.
  mControl.OnResize();
  mControl.SetDirty(false);
}

void IVectorBase::SetValueStr(const char* value)
{
  mValueStr = value ? value : "";
  mControl.SetDirty(false);
}

IRECT IVectorBase::MakeRects(const IRECT& parent)
{
  IRECT r = parent;
  // Cleared first so that a band that is now hidden does not keep the rectangle from an earlier
  // layout.
  mLabelBounds = IRECT();
  mValueBounds = IRECT();
  if (mStyle.showLabel && !mLabelStr.empty())
  {
    // Example: a 14 px label font takes an 18 px band off the top.
    const float h = mStyle.labelText.mSize + 4.f;
    mLabelBounds = r.GetFromTop(h);
    r = r.GetReducedFromTop(h);
  }
  if (mStyle.showValue)
  {
    const float h = mStyle.valueText.mSize + 4.f;
    mValueBounds = r.GetFromBottom(h);
    r = r.GetReducedFromBottom(h);
  }
  // Example: widgetFrac 0.8 on a 100×60 area gives an 80×48 widget, centred. The clamp keeps the
  // widget from vanishing or exceeding its area.
  const float frac = std::clamp(mStyle.widgetFrac, 0.05f, 1.f);
  return r.GetCentredInside(r.W() * frac, r.H() * frac);
}

void IVectorBase::DrawBackground(IGraphics& g, const IRECT& bounds)
{
  if (!GetColor(kBG).IsTransparent()) g.FillRect(GetColor(kBG), bounds, &mControl.mBlend);
}

void IVectorBase::DrawLabel(IGraphics& g)
{
  if (mStyle.showLabel && !mLabelStr.empty())
    g.DrawText(mStyle.labelText, mLabelStr.c_str(), mLabelBounds, &mControl.mBlend);
}

void IVectorBase::DrawValue(IGraphics& g, bool mouseOver)
{
  if (!mStyle.showValue) return;
  // Callers pass mValueMouseOver, so the highlight sits behind the text only while the pointer is
  // over an editable value.
  if (mouseOver) g.FillRect(GetColor(kHL), mValueBounds, &mControl.mBlend);
  g.DrawText(mStyle.valueText, mValueStr.c_str(), mValueBounds, &mControl.mBlend);
}

void IVectorBase::DrawFrame(IGraphics& g, const IRECT& bounds, float roundness)
{
  if (mStyle.drawFrame)
    g.DrawRoundRect(GetColor(kFR), bounds, roundness, &mControl.mBlend, mStyle.frameThickness);
}

void IVectorBase::DrawPressableEllipse(IGraphics& g, const IRECT& bounds, bool pressed, bool mouseOver,
                                       bool disabled)
{
  const IBlend* blend = &mControl.mBlend;
  // The shadow is omitted while pressed and is shifted by half of shadowOffset on both axes.
  if (mStyle.drawShadows && !pressed)
    g.FillEllipse(GetColor(kSH), bounds.GetTranslated(0.5f * mStyle.shadowOffset, 0.5f * mStyle.shadowOffset),
                  blend);
  g.FillEllipse(GetColor(pressed ? kPR : kFG), bounds, blend);
  if (mouseOver && !disabled) g.FillEllipse(GetColor(kHL), bounds, blend);
  // A fixed dark overlay over the filled shape marks the control as disabled.
  if (disabled) g.FillEllipse(IColor(110, 0, 0, 0), bounds, blend);
  if (mStyle.drawFrame) g.DrawEllipse(GetColor(kFR), bounds, blend, mStyle.frameThickness);
}

void IVectorBase::DrawPressableRect(IGraphics& g, const IRECT& bounds, bool pressed, bool mouseOver,
                                    bool disabled)
{
  const IBlend* blend = &mControl.mBlend;
  // Example: roundness 1 on a 40×20 rect gives radius 10, which makes fully round ends. The frame
  // reuses the same radius.
  const float radius = mStyle.roundness * 0.5f * std::min(bounds.W(), bounds.H());
  if (mStyle.drawShadows && !pressed)
    g.FillRoundRect(GetColor(kSH),
                    bounds.GetTranslated(0.5f * mStyle.shadowOffset, 0.5f * mStyle.shadowOffset), radius,
                    blend);
  g.FillRoundRect(GetColor(pressed ? kPR : kFG), bounds, radius, blend);
  if (mouseOver && !disabled) g.FillRoundRect(GetColor(kHL), bounds, radius, blend);
  if (disabled) g.FillRoundRect(IColor(110, 0, 0, 0), bounds, radius, blend);
  DrawFrame(g, bounds, radius);
}

namespace
{
// The parameter's display text with its unit, for the value text.
std::string ValueText(const IControl& control)
{
  const IParam* param = control.GetParam();
  if (!param) return "";
  WDL_String display;
  param->GetDisplay(control.GetValue(), true, display);
  std::string text = display.Get();
  // The unit is appended only for parameters without display texts. A value "-6.0" with label "dB"
  // becomes "-6.0 dB", while enumerated parameters show their text alone.
  if (*param->GetLabel() && param->NDisplayTexts() == 0) text += std::string(" ") + param->GetLabel();
  return text;
}
} // namespace

// --- IVParamControlBase --------------------------------------------------------------------------

IVParamControlBase::IVParamControlBase(const IRECT& bounds, int paramIdx, const char* label,
                                       const IVStyle& style, bool valueIsEditable, EDirection direction,
                                       double gearing)
    : IControl(bounds, paramIdx), IVectorBase(*this, style, label),
      mGearing(gearing > 0.0 ? gearing : DEFAULT_GEARING), mDirection(direction),
      mValueIsEditable(valueIsEditable)
{
  // The control's own text style becomes the value text style.
  mText = mStyle.valueText;
}

void IVParamControlBase::Draw(IGraphics& g)
{
  DrawBackground(g, mRECT);
  DrawWidget(g);
  DrawLabel(g);
  DrawValue(g, mValueMouseOver);
}

void IVParamControlBase::SetDirty(bool triggerAction, int valIdx)
{
  IControl::SetDirty(triggerAction, valIdx);
  // Runs after the base call on every redraw request, so the value text follows each SetValue made
  // through a gesture or the wheel.
  mValueStr = ValueText(*this);
}

bool IVParamControlBase::StartPress(float x, float y)
{
  // mMouseDown stays false after this early return, so the drag and release handlers leave the
  // value alone.
  if (mStyle.showValue && mValueIsEditable && mValueBounds.Contains(x, y))
  {
    PromptUserInput(mValueBounds);
    return false;
  }
  mMouseDown = true;
  if (mStyle.hideCursor && GetUI()) GetUI()->HideMouseCursor(true);
  return true;
}

void IVParamControlBase::OnMouseUp(float, float, const IMouseMod&)
{
  // Only a press that actually started holding the control is snapped.
  if (mMouseDown) SnapToParam(*this);
  mMouseDown = false;
  // The pointer is always shown again on release, whether or not it was hidden.
  if (GetUI()) GetUI()->HideMouseCursor(false);
  SetDirty(false);
}

void IVParamControlBase::OnMouseWheel(float, float, const IMouseMod& mod, float d)
{
  // Example: value 0.5, d = 1, no modifier, unstepped parameter gives 0.51. The result is clamped
  // to 0..1.
  SetValue(std::clamp(GetValue() + d * WheelStep(*this, mod), 0.0, 1.0));
  // The value is sent first, then read back from the parameter.
  SetDirty(true);
  SnapToParam(*this);
}

void IVParamControlBase::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  const bool overValue = mStyle.showValue && mValueIsEditable && mValueBounds.Contains(x, y);
  // Redraws only when the hover state actually changes, not on every pointer move.
  if (overValue != mValueMouseOver)
  {
    mValueMouseOver = overValue;
    SetDirty(false);
  }
  IControl::OnMouseOver(x, y, mod);
}

void IVParamControlBase::OnMouseOut()
{
  mValueMouseOver = false;
  IControl::OnMouseOut();
}

// --- IVKnobControl ----------------------------------------------------------------------------------

IVKnobControl::IVKnobControl(const IRECT& bounds, int paramIdx, const char* label, const IVStyle& style,
                             bool valueIsEditable, bool valueInWidget, float a1, float a2, float aAnchor,
                             EDirection direction, double gearing, float trackSize)
    : IVParamControlBase(bounds, paramIdx, label, style, valueIsEditable, direction, gearing), mAngle1(a1),
      mAngle2(a2), mAnchorAngle(aAnchor), mTrackSize(trackSize), mValueInWidget(valueInWidget)
{
}

void IVKnobControl::OnResize()
{
  mWidgetBounds = MakeRects(mRECT);
  const float side = std::min(mWidgetBounds.W(), mWidgetBounds.H());
  mWidgetBounds = mWidgetBounds.GetCentredInside(side, side);
  // The value text moves into the knob as a band centred vertically on the widget, sized from the
  // value font.
  if (mValueInWidget) mValueBounds = mWidgetBounds.GetMidVPadded(0.5f * mStyle.valueText.mSize + 2.f);
  SetDirty(false);
}

void IVKnobControl::DrawWidget(IGraphics& g)
{
  const float cx = mWidgetBounds.MW(), cy = mWidgetBounds.MH();
  const float outer = 0.5f * std::min(mWidgetBounds.W(), mWidgetBounds.H());
  // Pulls the arc in by half its stroke so the stroke stays inside the widget. The radius is never
  // below 0.5.
  const float trackRadius = std::max(0.5f, outer - 0.5f * mTrackSize);
  // Example: a1 = -135 and a2 = 135 with value 0.5 gives 0°, straight up; value 0.25 gives -67.5°.
  const float angle = mAngle1 + static_cast<float>(GetValue()) * (mAngle2 - mAngle1);
  DrawIndicatorTrack(g, angle, cx, cy, trackRadius);
  // The handle sits inside the track with a 2 px gap, and its radius is at least 1.
  const float handleRadius = std::max(1.f, outer - mTrackSize - 2.f);
  DrawPressableEllipse(g, IRECT(cx - handleRadius, cy - handleRadius, cx + handleRadius, cy + handleRadius),
                       mMouseDown, mMouseIsOver && !mValueMouseOver, IsDisabled());
  DrawPointer(g, angle, cx, cy, handleRadius);
}

void IVKnobControl::DrawIndicatorTrack(IGraphics& g, float angle, float cx, float cy, float radius)
{
  if (mTrackSize <= 0.f) return;
  // The anchor is clamped into the sweep. When the value sits exactly at the anchor, no arc is
  // drawn.
  const float anchor = std::clamp(mAnchorAngle, std::min(mAngle1, mAngle2), std::max(mAngle1, mAngle2));
  if (angle != anchor) g.DrawArc(GetColor(kX1), cx, cy, radius, anchor, angle, &mBlend, mTrackSize);
}

void IVKnobControl::DrawPointer(IGraphics& g, float angle, float cx, float cy, float radius)
{
  // With 0° up and y growing downward, x uses +sin and y uses -cos. At 90°, s = 1 and c = 0, so
  // the pointer points right. The line runs from 35 % to 90 % of the handle radius.
  const float s = SinDeg(angle), c = CosDeg(angle);
  g.DrawLine(GetColor(kFR), cx + s * radius * 0.35f, cy - c * radius * 0.35f, cx + s * radius * 0.9f,
             cy - c * radius * 0.9f, &mBlend, std::max(1.5f, 0.12f * radius));
}

void IVKnobControl::OnMouseDown(float x, float y, const IMouseMod&)
{
  // A press only redraws the held state; the knob's value does not jump.
  if (StartPress(x, y)) SetDirty(false);
}

void IVKnobControl::OnMouseDrag(float, float, float dX, float dY, const IMouseMod& mod)
{
  if (!mMouseDown) return;
  // Example: a 100 px tall widget with gearing 2 needs 200 px for the full range, so a 20 px
  // upward drag (dY = -20) adds 0.1. With Shift it needs 2000 px and adds 0.01. dY is negated
  // because screen y grows downward.
  const float extent = mDirection == EDirection::Vertical ? mWidgetBounds.H() : mWidgetBounds.W();
  const double pixels = mGearing * std::max(1.f, extent) * (IsFine(mod) ? kFineFactor : 1.0);
  const double delta = (mDirection == EDirection::Vertical ? -dY : dX) / pixels;
  SetValue(std::clamp(GetValue() + delta, 0.0, 1.0));
  SetDirty(true);
}

// --- IVSliderControl --------------------------------------------------------------------------------

IVSliderControl::IVSliderControl(const IRECT& bounds, int paramIdx, const char* label, const IVStyle& style,
                                 bool valueIsEditable, EDirection direction, double gearing, float handleSize,
                                 float trackSize, bool handleInsideTrack, float handleXOffset,
                                 float handleYOffset)
    : IVParamControlBase(bounds, paramIdx, label, style, valueIsEditable, direction, gearing),
      mHandleSize(std::max(0.f, handleSize)), mTrackSize(std::max(0.f, trackSize)),
      mHandleInsideTrack(handleInsideTrack), mHandleXOffset(handleXOffset), mHandleYOffset(handleYOffset)
{
}

// The handle always stays inside the widget: without handleInsideTrack the track is shortened by
// half a handle at each end and the handle's centre runs its whole length; with it the track
// spans the widget and the handle's centre runs inside it by half a handle.
void IVSliderControl::OnResize()
{
  mWidgetBounds = MakeRects(mRECT);
  // Example: a 100 px long widget with an 8 px handle gives a 92 px track without
  // handleInsideTrack.
  const float inset = mHandleInsideTrack ? 0.f : 0.5f * mHandleSize;
  if (mDirection == EDirection::Vertical)
    mTrackBounds = mWidgetBounds.GetMidHPadded(0.5f * mTrackSize).GetPadded(0.f, -inset, 0.f, -inset);
  else
    mTrackBounds = mWidgetBounds.GetMidVPadded(0.5f * mTrackSize).GetPadded(-inset, 0.f, -inset, 0.f);
  SetDirty(false);
}

IRECT IVSliderControl::TravelBounds() const
{
  // With handleInsideTrack the travel is the track shortened by half a handle at each end, so the
  // handle never overhangs the track.
  if (!mHandleInsideTrack) return mTrackBounds;
  const float inset = 0.5f * mHandleSize;
  return mDirection == EDirection::Vertical ? mTrackBounds.GetPadded(0.f, -inset, 0.f, -inset)
                                            : mTrackBounds.GetPadded(-inset, 0.f, -inset, 0.f);
}

IRECT IVSliderControl::GetHandleBounds() const
{
  const IRECT travel = TravelBounds();
  const auto v = static_cast<float>(GetValue());
  float cx = travel.MW(), cy = travel.MH();
  if (mDirection == EDirection::Vertical)
    cy = travel.B - travel.H() * v;
  else
    cx = travel.L + travel.W() * v;
  // The offsets move only the drawn handle. ValueAt ignores them, and DrawWidget subtracts them
  // again to find the edge of the fill.
  cx += mHandleXOffset;
  cy += mHandleYOffset;
  const float h = 0.5f * mHandleSize;
  return IRECT(cx - h, cy - h, cx + h, cy + h);
}

double IVSliderControl::ValueAt(float x, float y) const
{
  const IRECT travel = TravelBounds();
  // This is the inverse of the handle placement. The max(1) guards a collapsed track, and
  // positions beyond either end clamp to 0 or 1.
  const double t = mDirection == EDirection::Vertical ? (travel.B - y) / std::max(1.f, travel.H())
                                                      : (x - travel.L) / std::max(1.f, travel.W());
  return std::clamp(t, 0.0, 1.0);
}

void IVSliderControl::DrawWidget(IGraphics& g)
{
  const IRECT handle = GetHandleBounds();
  IRECT filled = mTrackBounds;
  if (mDirection == EDirection::Vertical)
    filled.T = std::clamp(handle.MH() - mHandleYOffset, mTrackBounds.T, mTrackBounds.B);
  else
    filled.R = std::clamp(handle.MW() - mHandleXOffset, mTrackBounds.L, mTrackBounds.R);
  DrawTrack(g, filled);
  DrawHandle(g, handle);
}

void IVSliderControl::DrawTrack(IGraphics& g, const IRECT& filledArea)
{
  const float radius = 0.5f * mTrackSize;
  g.FillRoundRect(GetColor(kSH), mTrackBounds, radius, &mBlend);
  if (!filledArea.Empty()) g.FillRoundRect(GetColor(kX1), filledArea, radius, &mBlend);
}

void IVSliderControl::DrawHandle(IGraphics& g, const IRECT& bounds)
{
  DrawPressableEllipse(g, bounds, mMouseDown, mMouseIsOver && !mValueMouseOver, IsDisabled());
}

void IVSliderControl::OnMouseDown(float x, float y, const IMouseMod&)
{
  // A press that opened the text entry ends here.
  if (!StartPress(x, y)) return;
  if (GetHandleBounds().Contains(x, y))
  {
    // Keeps the handle from jumping under the pointer. Example: value 0.5 pressed at a point worth
    // 0.48 gives an offset of 0.02, which later drags keep.
    mGrabOffset = GetValue() - ValueAt(x, y);
    SetDirty(false);
  }
  else
  {
    mGrabOffset = 0.0;
    // A press off the handle sets the value to the pointer's position at once and sends it.
    SetValue(ValueAt(x, y));
    SetDirty(true);
  }
}

void IVSliderControl::OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod)
{
  if (!mMouseDown) return;
  double value = 0.0;
  if (IsFine(mod))
  {
    const IRECT travel = TravelBounds();
    const double delta =
        mDirection == EDirection::Vertical ? -dY / std::max(1.f, travel.H()) : dX / std::max(1.f, travel.W());
    value = std::clamp(GetValue() + delta / mGearing, 0.0, 1.0);
    // Releasing the modifier goes on from here, not from where the pointer is.
    mGrabOffset = value - ValueAt(x, y);
  }
  else
  {
    // Normal dragging is absolute: the pointer's position plus the grab offset.
    value = std::clamp(ValueAt(x, y) + mGrabOffset, 0.0, 1.0);
  }
  SetValue(value);
  SetDirty(true);
}

// --- IVTrackControlBase ---------------------------------------------------------------------------

IVTrackControlBase::IVTrackControlBase(const IRECT& bounds, const char* label, const IVStyle& style,
                                       int nTracks, EDirection direction, float trackPadding)
    : IControl(bounds), IVectorBase(*this, style, label), mDirection(direction), mTrackPadding(trackPadding)
{
  // Each track is one value slot of the control.
  SetNVals(nTracks);
}

void IVTrackControlBase::OnResize()
{
  mWidgetBounds = MakeRects(mRECT);
  MakeTrackRects(mWidgetBounds);
  SetDirty(false);
}

void IVTrackControlBase::MakeTrackRects(const IRECT& bounds)
{
  // The rectangles are rebuilt from scratch, one per value slot, in value order.
  mTrackBounds.clear();
  for (int i = 0; i < NVals(); ++i)
  {
    // Vertical bars stand side by side, so the widget is split across its width. Example: padding
    // 4 takes 2 px off each side of every track.
    const IRECT r = mDirection == EDirection::Vertical ? bounds.SubRectHorizontal(NVals(), i)
                                                       : bounds.SubRectVertical(NVals(), i);
    mTrackBounds.push_back(mDirection == EDirection::Vertical ? r.GetHPadded(-0.5f * mTrackPadding)
                                                              : r.GetVPadded(-0.5f * mTrackPadding));
  }
}

void IVTrackControlBase::Draw(IGraphics& g)
{
  DrawBackground(g, mRECT);
  DrawWidget(g);
  DrawLabel(g);
}

void IVTrackControlBase::DrawWidget(IGraphics& g)
{
  for (int i = 0; i < static_cast<int>(mTrackBounds.size()); ++i)
    DrawTrack(g, mTrackBounds[static_cast<size_t>(i)], i);
}

void IVTrackControlBase::DrawTrack(IGraphics& g, const IRECT& r, int chIdx)
{
  if (!GetColor(kBG).IsTransparent()) g.FillRect(GetColor(kBG), r, &mBlend);
  // The bar grows from the bottom (or left) to the value, and the rest of the track goes to
  // DrawPeak.
  const auto v = static_cast<float>(GetValue(chIdx));
  IRECT bar = r, above = r;
  if (mDirection == EDirection::Vertical)
  {
    bar.T = r.B - r.H() * v;
    above.B = bar.T;
  }
  else
  {
    bar.R = r.L + r.W() * v;
    above.L = bar.R;
  }
  if (!bar.Empty())
  {
    g.FillRect(GetColor(kFG), bar, &mBlend);
    // Only the track under the pointer gets the highlight.
    if (mMouseOverTrack == chIdx) g.FillRect(GetColor(kHL), bar, &mBlend);
  }
  DrawPeak(g, above, chIdx, true);
}

void IVTrackControlBase::DrawPeak(IGraphics&, const IRECT&, int, bool) {}

int IVTrackControlBase::GetValIdxForPos(float x, float y) const
{
  for (size_t i = 0; i < mTrackBounds.size(); ++i)
    if (mTrackBounds[i].Contains(x, y)) return static_cast<int>(i);
  // Points in the padding gaps or outside the tracks belong to no value slot.
  return kNoValIdx;
}

void IVTrackControlBase::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  const int track = GetValIdxForPos(x, y);
  if (track != mMouseOverTrack)
  {
    mMouseOverTrack = track;
    SetDirty(false);
  }
  IControl::OnMouseOver(x, y, mod);
}

void IVTrackControlBase::OnMouseOut()
{
  // Clearing the hovered track here means no track highlight is left behind once the pointer
  // leaves.
  mMouseOverTrack = -1;
  IControl::OnMouseOut();
}

// --- IVMeterControl ----------------------------------------------------------------------------------

IVMeterControl::IVMeterControl(const IRECT& bounds, const char* label, const IVStyle& style, int nTracks,
                               EDirection direction, float lowRangeDB, float highRangeDB,
                               std::vector<float> markers)
    : IVTrackControlBase(bounds, label, style, nTracks, direction), mLowRangeDB(lowRangeDB),
      mHighRangeDB(highRangeDB), mMarkers(std::move(markers))
{
}

double IVMeterControl::PositionOfAmplitude(double amplitude) const
{
  const double span = static_cast<double>(mHighRangeDB) - mLowRangeDB;
  // A zero range, or a NaN one, since the negated test also catches NaN, gives position 0 instead
  // of a division by zero.
  if (!(std::fabs(span) > 0.0)) return 0.0;
  const double a = std::fabs(amplitude);
  // Example: range -60..12 (span 72). Amplitude 1 is 0 dB, which gives 60/72 ≈ 0.83; amplitude 0.5
  // is about -6 dB, which gives ≈ 0.75.
  if (mResponse == EResponse::Log) return (20.0 * std::log10(a) - mLowRangeDB) / span;
  // Example: range -60..12 gives low = 0.001 and high ≈ 3.98, so amplitude 1 sits at ≈ 0.25.
  const double low = std::pow(10.0, mLowRangeDB / 20.0), high = std::pow(10.0, mHighRangeDB / 20.0);
  return (a - low) / (high - low);
}

void IVMeterControl::Draw(IGraphics& g)
{
  IVTrackControlBase::Draw(g);
  DrawMarkers(g);
  // The frames are drawn last, square-cornered, around each track so they sit over the bars.
  if (mStyle.drawFrame)
    for (const IRECT& r : mTrackBounds)
      DrawFrame(g, r, 0.f);
}

// A short tick at each side of the widget for every marker level inside the range.
void IVMeterControl::DrawMarkers(IGraphics& g)
{
  const double span = static_cast<double>(mHighRangeDB) - mLowRangeDB;
  for (float db : mMarkers)
  {
    // Log places the dB value directly; Linear first converts it to an amplitude. Example: with
    // -60..12, -6 dB is ≈ 0.126 in Linear.
    double pos = (db - mLowRangeDB) / span;
    if (mResponse == EResponse::Linear) pos = PositionOfAmplitude(std::pow(10.0, db / 20.0));
    // The negated test also skips NaN positions, such as a marker equal to the low end on a
    // zero-span range.
    if (!(pos >= 0.0 && pos <= 1.0)) continue;
    const IRECT& w = mWidgetBounds;
    if (mDirection == EDirection::Vertical)
    {
      // The ticks are 3 px long, drawn inward from both edges of the widget.
      const float y = w.B - w.H() * static_cast<float>(pos);
      g.DrawLine(GetColor(kFR), w.L, y, w.L + 3.f, y, &mBlend);
      g.DrawLine(GetColor(kFR), w.R - 3.f, y, w.R, y, &mBlend);
    }
    else
    {
      const float x = w.L + w.W() * static_cast<float>(pos);
      g.DrawLine(GetColor(kFR), x, w.T, x, w.T + 3.f, &mBlend);
      g.DrawLine(GetColor(kFR), x, w.B - 3.f, x, w.B, &mBlend);
    }
  }
}

} // namespace igraphics
} // namespace iplug
