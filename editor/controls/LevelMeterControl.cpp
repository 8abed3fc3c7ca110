/*
 * A vertical peak meter over -60..0 dB with a log response that also shows and edits a target
 * level. The band of target ± tolerance is filled behind the meter, shaded where the meter's fill
 * overlaps it, and edged with lines. A horizontal line marks the measured speech level sent by the
 * idle refresh, coloured by where it lies against the band. A press in the target zone opens a
 * host edit, drags convert y to dB and send the parameter, and release closes the edit. A double
 * click opens a text entry whose result is sent as one complete edit. The text band shows the peak
 * level, or the target while hovered or dragged.
 */
#include "editor/controls/LevelMeterControl.h"

#include "editor/controls/BareStyle.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "framework/iplug/IEditorDelegate.h"
#include "framework/iplug/TextUtils.h"

namespace kestrovanmixer::editor
{

using namespace iplug::igraphics;
using iplug::FormatFixed;

namespace
{
constexpr float kLowDb = -60.f;
constexpr float kHighDb = 0.f;
// The target zone and the band lines reach this many track widths left (and right) of the track.
constexpr float kZoneOverhang = 0.1875f;

IVStyle MeterStyle(const IColor& accent)
{
  return BareStyle()
      .WithColor(kFG, accent.WithAlpha(255))
      .WithColor(kFR, IColor(255, 250, 250, 250))
      .WithColor(kHL, IColor(18, 250, 250, 250));
}

IText MeterText(float size)
{
  return IText(size, IColor(133, 250, 250, 250), "Roboto-Regular", EAlign::Center, EVAlign::Middle, 0.f,
               IColor(255, 255, 255, 255), IColor(255, 0, 0, 0));
}
} // namespace

LevelMeterControl::LevelMeterControl(const IRECT& bounds, int targetParamIdx, const IColor& accent)
    : IVPeakAvgMeterControl<1>(bounds, "", MeterStyle(accent), EDirection::Vertical, kLowDb, kHighDb, {}),
      mBandFillColor(38, accent.R, accent.G, accent.B), mOnTargetColor(255, accent.R, accent.G, accent.B),
      mTargetParamIdx(targetParamIdx), mLevelText(MeterText(12.5f)), mTargetText(MeterText(10.f))
{
  // Set after the base constructor so that the meter uses a log response rather than the base's
  // default.
  mResponse = IVMeterControl::EResponse::Log;
}

LevelMeterControl::~LevelMeterControl()
{
  // A drag still in progress when the control goes away would otherwise leave the host edit open.
  if (mDraggingTarget && GetDelegate()) GetDelegate()->EndInformHostOfParamChangeFromUI(mTargetParamIdx);
}

void LevelMeterControl::OnAttached()
{
  // Takes the parameter's value at attach time. Draw reads it again on each pass, so host changes
  // also show.
  if (const iplug::IParam* param = GetDelegate()->GetParam(mTargetParamIdx))
    mTargetDb = static_cast<float>(param->Value());
}

const IRECT& LevelMeterControl::Track() const
{
  // A static empty rectangle is returned before any track has been built, so callers never index
  // an empty vector.
  static const IRECT kNone;
  return mTrackBounds.empty() ? kNone : mTrackBounds.front();
}

IRECT LevelMeterControl::TextBand() const
{
  return mTextBandAtBottom ? mRECT.GetFromBottom(mTextBandHeight) : mRECT.GetFromTop(mTextBandHeight);
}

bool LevelMeterControl::InTargetZone(float x) const
{
  const IRECT& t = Track();
  // The zone runs from 0.1875 track widths left of the track up to its right edge; a track at L =
  // 100, W = 16 gives x from 97 to 116. It is never active without a target parameter (negative
  // index).
  return mTargetParamIdx >= 0 && x >= t.L - kZoneOverhang * t.W() && x <= t.R;
}

float LevelMeterControl::PositionOfDb(float db) const
{
  // Example: -18 dB on -60..0 gives 42 / 60 = 0.7. The max with 1 avoids a zero span.
  return std::clamp((db - mLowRangeDB) / std::max(1.f, mHighRangeDB - mLowRangeDB), 0.f, 1.f);
}

void LevelMeterControl::MakeTrackRects(const IRECT& bounds)
{
  IRECT r = mTextBandAtBottom ? bounds.GetReducedFromBottom(mTextBandHeight)
                              : bounds.GetReducedFromTop(mTextBandHeight);
  // GetMidHPadded by half the maximum leaves a centred track exactly mTrackMaxWidth wide.
  if (mTrackMaxWidth > 0.f && r.W() > mTrackMaxWidth) r = r.GetMidHPadded(0.5f * mTrackMaxWidth);
  IVPeakAvgMeterControl<1>::MakeTrackRects(r);
}

IRECT LevelMeterControl::GetTargetBand() const
{
  const IRECT& t = Track();
  // The top edge is at target + tolerance and the bottom at target - tolerance. Target -18 with
  // tolerance 3 on a 200-high track puts the edges 150 and 130 units above its bottom.
  return IRECT(t.L, t.B - t.H() * PositionOfDb(mTargetDb + mToleranceDb), t.R,
               t.B - t.H() * PositionOfDb(mTargetDb - mToleranceDb));
}

float LevelMeterControl::GetLevelDb() const
{
  const float p = mPeakValues.front();
  if (!std::isfinite(p)) return mLowRangeDB;
  // The peak is a 0..1 position mapped linearly back to dB. A non-finite peak reads as the floor.
  return mLowRangeDB + (mHighRangeDB - mLowRangeDB) * std::clamp(p, 0.f, 1.f);
}

const IColor& LevelMeterControl::LevelColor() const
{
  // Within tolerance the on-target colour is used. Otherwise the below-target colour is used when
  // the target is higher, and the above-target colour when it is lower.
  if (std::fabs(mMeasuredDb - mTargetDb) <= mToleranceDb) return mOnTargetColor;
  return mTargetDb > mMeasuredDb ? mBelowTargetColor : mAboveTargetColor;
}

void LevelMeterControl::Draw(IGraphics& g)
{
  if (const iplug::IParam* param = GetDelegate()->GetParam(mTargetParamIdx))
    mTargetDb = static_cast<float>(param->Value());
  // The band is filled before the base draws, so the meter appears on top of it.
  if (mShowTarget) g.FillRect(mBandFillColor, GetTargetBand(), &mBlend);

  IVPeakAvgMeterControl<1>::Draw(g);

  const IRECT& t = Track();
  const float w = t.W();
  // A measured level at or under the floor draws no line and leaves the text in its plain colour.
  const bool levelShown = mShowTarget && mMeasuredDb > mLowRangeDB;
  if (levelShown)
  {
    const float y = t.B - t.H() * PositionOfDb(mMeasuredDb);
    // The line is at least 1.5 units thick, or 16% of the track width, and sticks out by its
    // thickness on each side.
    const float thick = std::max(1.5f, 0.16f * w);
    g.FillRect(LevelColor(), IRECT(t.L - thick, y - 0.5f * thick, t.R + thick, y + 0.5f * thick), &mBlend);
  }
  const bool targetActive = mTargetHover || mDraggingTarget;
  if (mShowTarget)
  {
    const IRECT band = GetTargetBand();
    // The band edges thicken from 6% to 9% of the track width while the target is hovered or
    // dragged.
    const float h = targetActive ? std::max(1.f, 0.09f * w) : std::max(1.f, 0.06f * w);
    const IColor& color = targetActive ? mBandLineHoverColor : mBandLineColor;
    for (float y : {band.T, band.B})
      g.FillRect(color, IRECT(t.L - kZoneOverhang * w, y - 0.5f * h, t.R + kZoneOverhang * w, y + 0.5f * h),
                 &mBlend);
  }

  // While the target is active, the target replaces the level text, and the early return skips the
  // level readout.
  if (targetActive)
  {
    g.DrawText(mUseTargetText ? mTargetText : mLevelText, ("target " + FormatFixed(mTargetDb, 1)).c_str(),
               TextBand());
    return;
  }
  const float d = GetLevelDb();
  // Levels within half a dB of the floor, such as -59.6, read "-inf".
  const std::string text = d <= mLowRangeDB + 0.5f ? std::string("-inf") : FormatFixed(d, 1) + " dB";
  IText style = mLevelText;
  if (levelShown) style.mFGColor = LevelColor();
  g.DrawText(style, text.c_str(), TextBand());
}

void LevelMeterControl::DrawPeak(IGraphics& g, const IRECT&, int chIdx, bool)
{
  // Only channel 0 exists in this one-channel meter.
  if (chIdx != 0) return;
  const IRECT& t = Track();
  const auto v = static_cast<float>(GetValue(0));
  if (mShowTarget && v > 0.f)
  {
    const IRECT band = GetTargetBand();
    // The shaded part is the overlap of the meter fill (from the track bottom up to v) with the
    // band.
    const float top = std::max(band.T, t.B - t.H() * v), bottom = std::min(band.B, t.B);
    if (bottom > top)
      g.FillRect(mTargetHover || mDraggingTarget ? mBandShadeHoverColor : mBandShadeColor,
                 IRECT(t.L, top, t.R, bottom), &mBlend);
  }
  const float peak = mPeakValues.front();
  const float p = std::isfinite(peak) ? std::clamp(peak, 0.f, 1.f) : 0.f;
  // Peaks too small to see draw no marker.
  if (p < 0.0001f) return;
  const float y = t.B - t.H() * p, h = 0.5f * std::max(1.f, 0.12f * t.W());
  // At or above the 0 dB top of the range, the peak marker takes the clip colour.
  g.FillRect(GetLevelDb() >= mHighRangeDB ? mPeakClipColor : mPeakColor, IRECT(t.L, y - h, t.R, y + h),
             &mBlend);
}

void LevelMeterControl::OnMsgFromDelegate(int msgTag, int dataSize, const void* pData)
{
  // The measured level is accepted only as exactly one float with data. memcpy avoids reading
  // through a possibly misaligned pointer.
  if (msgTag == kMsgTagMeasuredLevel && dataSize == static_cast<int>(sizeof(float)) && pData)
  {
    std::memcpy(&mMeasuredDb, pData, sizeof(float));
    SetDirty(false);
    return;
  }
  // Meter records: the base takes channel 0 only and reads a short or non-finite record as silence.
  IVPeakAvgMeterControl<1>::OnMsgFromDelegate(msgTag, dataSize, pData);
}

void LevelMeterControl::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  IVPeakAvgMeterControl<1>::OnMouseOver(x, y, mod);
  const bool hover = InTargetZone(x);
  // Only a change in hover state triggers a redraw.
  if (hover != mTargetHover) SetDirty(false);
  mTargetHover = hover;
}

void LevelMeterControl::OnMouseOut()
{
  IVPeakAvgMeterControl<1>::OnMouseOut();
  mTargetHover = false;
  SetDirty(false);
}

void LevelMeterControl::OnMouseDown(float x, float y, const IMouseMod&)
{
  // Ignoring a press while already dragging keeps the begin call from being issued twice.
  if (!InTargetZone(x) || mDraggingTarget) return;
  mDraggingTarget = true;
  GetDelegate()->BeginInformHostOfParamChangeFromUI(mTargetParamIdx);
  SetTargetFromY(y);
}

void LevelMeterControl::OnMouseDrag(float, float y, float, float, const IMouseMod&)
{
  if (mDraggingTarget) SetTargetFromY(y);
}

void LevelMeterControl::OnMouseUp(float, float, const IMouseMod&)
{
  if (!mDraggingTarget) return;
  mDraggingTarget = false;
  GetDelegate()->EndInformHostOfParamChangeFromUI(mTargetParamIdx);
  SetDirty(false);
}

void LevelMeterControl::SetTargetFromY(float y)
{
  const iplug::IParam* param = GetDelegate()->GetParam(mTargetParamIdx);
  if (!param) return;
  const IRECT& t = Track();
  const float pos = std::clamp((t.B - y) / std::max(1.f, t.H()), 0.f, 1.f);
  // Example: on a track from 0 to 200, y = 60 gives pos 0.7 and -18 dB. The result is then held to
  // the parameter's own range before normalising.
  const double db = mLowRangeDB + std::max(1.f, mHighRangeDB - mLowRangeDB) * pos;
  GetDelegate()->SendParameterValueFromUI(
      mTargetParamIdx, param->ToNormalized(std::clamp(db, param->GetMin(), param->GetMax())));
  SetDirty(false);
}

void LevelMeterControl::OnMouseDblClick(float x, float, const IMouseMod&)
{
  const iplug::IParam* param = GetDelegate()->GetParam(mTargetParamIdx);
  if (!InTargetZone(x) || !param) return;
  // A double click during a drag closes that edit first, so every begin has one end.
  if (mDraggingTarget)
  {
    mDraggingTarget = false;
    GetDelegate()->EndInformHostOfParamChangeFromUI(mTargetParamIdx);
  }
  // The entry opens over the text band, prefilled with the present target to one decimal.
  GetUI()->CreateTextEntry(*this, mLevelText, TextBand(), FormatFixed(param->Value(), 1).c_str(), 0);
}

void LevelMeterControl::OnTextEntryCompletion(const char* str, int)
{
  const iplug::IParam* param = GetDelegate()->GetParam(mTargetParamIdx);
  // Read as every typed value and the host's text path read numbers: a decimal comma is a comma.
  const std::optional<double> value = param ? param->NumberTextToValue(str) : std::nullopt;
  // Text that does not parse leaves the parameter unchanged and opens no host edit.
  if (!value) return;
  // Begin, send and end together give the host a single complete edit for the typed value.
  GetDelegate()->BeginInformHostOfParamChangeFromUI(mTargetParamIdx);
  GetDelegate()->SendParameterValueFromUI(mTargetParamIdx, param->ToNormalized(*value));
  GetDelegate()->EndInformHostOfParamChangeFromUI(mTargetParamIdx);
  SetDirty(false);
}

} // namespace kestrovanmixer::editor
