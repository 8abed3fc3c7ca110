#pragma once
// The vector controls: drawn from an IVStyle rather than images. IVectorBase lays out the label,
// the widget and the value text; IVKnobControl and IVSliderControl edit one parameter by dragging,
// the wheel and a double click (the parameter's default); IVTrackControlBase, IVMeterControl and
// IVPeakAvgMeterControl show levels sent by an ISender. User-interface thread.

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "framework/igraphics/IControl.h"
#include "framework/igraphics/IGraphics.h"
#include "framework/iplug/ISender.h"

namespace iplug
{
namespace igraphics
{

// The label, widget and value layout and the style of a vector control; mixed into an IControl.
class IVectorBase
{
public:
  IVectorBase(IControl& control, const IVStyle& style, const char* label);
  virtual ~IVectorBase() = default;

  const IColor& GetColor(EVColor color) const { return mStyle.colorSpec.GetColor(color); }
  void SetColor(EVColor color, const IColor& value);
  void SetStyle(const IVStyle& style);
  void SetLabelStr(const char* label);
  void SetValueStr(const char* value);

  // The control's background (kBG), unless it is transparent.
  void DrawBackground(IGraphics& g, const IRECT& bounds);
  virtual void DrawWidget(IGraphics& g) = 0;
  void DrawLabel(IGraphics& g);
  void DrawValue(IGraphics& g, bool mouseOver);
  // The frame of a widget area (kFR), when the style draws frames.
  void DrawFrame(IGraphics& g, const IRECT& bounds, float roundness);
  // A shape filled kFG (kPR while pressed), highlighted kHL under the pointer, with the style's
  // shadow and frame.
  void DrawPressableEllipse(IGraphics& g, const IRECT& bounds, bool pressed, bool mouseOver, bool disabled);
  void DrawPressableRect(IGraphics& g, const IRECT& bounds, bool pressed, bool mouseOver, bool disabled);

  // Splits the control's rectangle into label (top), value (bottom) and widget bounds, the widget
  // shrunk to widgetFrac of its area about its centre.
  virtual IRECT MakeRects(const IRECT& parent);

  IVStyle mStyle;
  std::string mLabelStr;
  std::string mValueStr;
  IRECT mWidgetBounds;
  IRECT mLabelBounds;
  IRECT mValueBounds;

protected:
  IControl& mControl;
};

// What the knob and the slider share: one bound parameter, its value text (editable on a press
// when valueIsEditable), the pressed and value-hover states, and the wheel.
class IVParamControlBase : public IControl, public IVectorBase
{
public:
  IVParamControlBase(const IRECT& bounds, int paramIdx, const char* label, const IVStyle& style,
                     bool valueIsEditable, EDirection direction, double gearing);

  // Background, widget, label and value text.
  void Draw(IGraphics& g) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  // One step is 1 % of the range (0.1 % with Shift or Control), at least one parameter step.
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnMouseOut() override;
  void SetDirty(bool triggerAction = true, int valIdx = kNoValIdx) override;

  double mGearing;
  EDirection mDirection;
  bool mValueIsEditable;
  // The control is held.
  bool mMouseDown = false;
  // The pointer is over the value text.
  bool mValueMouseOver = false;

protected:
  // A press on an editable value text opens a text entry and returns false; any other press
  // starts holding the control (and hides the pointer when the style says so) and returns true.
  bool StartPress(float x, float y);
};

// A rotary knob. The value sweeps from angle a1 to a2 (degrees, 0 at 12 o'clock, clockwise); the
// value track is drawn from the anchor angle to the value.
class IVKnobControl : public IVParamControlBase
{
public:
  IVKnobControl(const IRECT& bounds, int paramIdx, const char* label = "",
                const IVStyle& style = DEFAULT_STYLE, bool valueIsEditable = false,
                bool valueInWidget = false, float a1 = -135.f, float a2 = 135.f, float aAnchor = -135.f,
                EDirection direction = EDirection::Vertical, double gearing = DEFAULT_GEARING,
                float trackSize = 2.f);

  void DrawWidget(IGraphics& g) override;
  // The value track from the anchor to the angle, in kX1, trackSize thick.
  virtual void DrawIndicatorTrack(IGraphics& g, float angle, float cx, float cy, float radius);
  // The pointer from the centre towards the angle, in kFR.
  virtual void DrawPointer(IGraphics& g, float angle, float cx, float cy, float radius);

  // A drag of gearing times the widget's height sweeps the whole range; Shift or Control makes it
  // ten times finer.
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  void OnResize() override;

  float mAngle1;
  float mAngle2;
  float mAnchorAngle;
  float mTrackSize;
  bool mValueInWidget;
};

// A linear slider: a track with a handle; the filled part of the track runs from the start to the
// value.
class IVSliderControl : public IVParamControlBase
{
public:
  IVSliderControl(const IRECT& bounds, int paramIdx, const char* label = "",
                  const IVStyle& style = DEFAULT_STYLE, bool valueIsEditable = false,
                  EDirection direction = EDirection::Vertical, double gearing = DEFAULT_GEARING,
                  float handleSize = 8.f, float trackSize = 2.f, bool handleInsideTrack = false,
                  float handleXOffset = 0.f, float handleYOffset = 0.f);

  void DrawWidget(IGraphics& g) override;
  // The track (kSH) and its filled part (kX1).
  virtual void DrawTrack(IGraphics& g, const IRECT& filledArea);
  // The handle (a circle, kFG; kPR while held).
  virtual void DrawHandle(IGraphics& g, const IRECT& bounds);

  // A press on the handle grabs it where it is; a press elsewhere on the track moves the handle to
  // the pointer. Dragging follows the pointer along the track (Shift or Control: gearing times
  // finer).
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  void OnResize() override;

  // The handle's rectangle for the present value.
  IRECT GetHandleBounds() const;
  // The value for a position along the track.
  double ValueAt(float x, float y) const;

  IRECT mTrackBounds;
  float mHandleSize;
  float mTrackSize;
  bool mHandleInsideTrack;
  float mHandleXOffset;
  float mHandleYOffset;

protected:
  // The part of the track the handle's centre travels.
  IRECT TravelBounds() const;
  // Value offset between the pointer and the handle's centre, kept while dragging.
  double mGrabOffset = 0.0;
};

// One or more tracks (value slots) side by side, each a bar from the bottom (or left) to its value.
class IVTrackControlBase : public IControl, public IVectorBase
{
public:
  IVTrackControlBase(const IRECT& bounds, const char* label, const IVStyle& style, int nTracks,
                     EDirection direction = EDirection::Vertical, float trackPadding = 0.f);

  void Draw(IGraphics& g) override;
  void DrawWidget(IGraphics& g) override;
  // Background (kBG), bar (kFG), kHL over it while the pointer is in the track, then DrawPeak.
  virtual void DrawTrack(IGraphics& g, const IRECT& r, int chIdx);
  // The part of a track above its value, for a peak mark; nothing here.
  virtual void DrawPeak(IGraphics& g, const IRECT& r, int chIdx, bool aboveBaseValue);
  // One track per value slot across the widget bounds.
  virtual void MakeTrackRects(const IRECT& bounds);
  int GetValIdxForPos(float x, float y) const override;
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnMouseOut() override;
  void OnResize() override;

  std::vector<IRECT> mTrackBounds;
  EDirection mDirection;
  float mTrackPadding;
  // The track under the pointer, -1 for none.
  int mMouseOverTrack = -1;
};

// A level meter over mLowRangeDB..mHighRangeDB: each track's value is a position on that range,
// in dB (Log) or in amplitude (Linear); marker lines at the dB values in mMarkers.
class IVMeterControl : public IVTrackControlBase
{
public:
  enum class EResponse
  {
    Linear = 0,
    Log = 1
  };

  IVMeterControl(const IRECT& bounds, const char* label, const IVStyle& style, int nTracks,
                 EDirection direction = EDirection::Vertical, float lowRangeDB = -60.f,
                 float highRangeDB = 12.f, std::vector<float> markers = {0.f, -6.f, -12.f, -24.f, -48.f});

  void Draw(IGraphics& g) override;
  void DrawMarkers(IGraphics& g);
  // The position 0..1 of an amplitude on the range (not clamped; a zero amplitude is -inf in Log).
  double PositionOfAmplitude(double amplitude) const;

  float mLowRangeDB;
  float mHighRangeDB;
  EResponse mResponse = EResponse::Log;
  std::vector<float> mMarkers;
};

// A meter fed by IPeakAvgSender records: the bar shows the average, a tick the held peak.
template <int MAXNC = 1>
class IVPeakAvgMeterControl : public IVMeterControl
{
public:
  IVPeakAvgMeterControl(const IRECT& bounds, const char* label = "", const IVStyle& style = DEFAULT_STYLE,
                        EDirection direction = EDirection::Vertical, float lowRangeDB = -60.f,
                        float highRangeDB = 12.f,
                        std::vector<float> markers = {0.f, -6.f, -12.f, -24.f, -48.f})
      : IVMeterControl(bounds, label, style, MAXNC, direction, lowRangeDB, highRangeDB, std::move(markers))
  {
    mPeakValues.assign(MAXNC, 0.f);
  }

  // Takes kUpdateMessage records (ISenderData<MAXNC>) while enabled. Only the channels this meter
  // has are written, whatever the record's offset and count say, and a non-finite level counts as
  // silence; a record shorter than ISenderData<MAXNC> counts as silence on all channels.
  void OnMsgFromDelegate(int msgTag, int dataSize, const void* pData) override
  {
    if (IsDisabled() || msgTag != kUpdateMessage) return;
    ISenderData<MAXNC> data;
    if (pData && dataSize >= static_cast<int>(sizeof(data))) std::memcpy(&data, pData, sizeof(data));
    const int first = std::max(0, data.chanOffset);
    const int last = std::min(NVals(), data.chanOffset + std::clamp(data.nChans, 0, MAXNC));
    for (int ch = first; ch < last; ++ch)
    {
      const PeakAvg& pa = data.vals[static_cast<size_t>(ch - data.chanOffset)];
      const double average = std::isfinite(pa.average) ? pa.average : 0.0;
      const double peak = std::isfinite(pa.peak) ? pa.peak : 0.0;
      SetValue(std::clamp(PositionOfAmplitude(average), 0.0, 1.0), ch);
      mPeakValues[static_cast<size_t>(ch)] = static_cast<float>(PositionOfAmplitude(peak));
    }
    SetDirty(false);
  }

  // The held peak as a tick in kFR.
  void DrawPeak(IGraphics& g, const IRECT& r, int chIdx, bool aboveBaseValue) override
  {
    IVMeterControl::DrawPeak(g, r, chIdx, aboveBaseValue);
    if (chIdx < 0 || chIdx >= static_cast<int>(mPeakValues.size()) ||
        chIdx >= static_cast<int>(mTrackBounds.size()))
      return;
    const float p = mPeakValues[static_cast<size_t>(chIdx)];
    if (!std::isfinite(p) || p <= 0.f) return;
    const IRECT& t = mTrackBounds[static_cast<size_t>(chIdx)];
    const float pos = std::min(p, 1.f);
    if (mDirection == EDirection::Vertical)
    {
      const float y = t.B - t.H() * pos;
      FillPeak(g, IRECT(t.L, y - 1.f, t.R, y + 1.f));
    }
    else
    {
      const float x = t.L + t.W() * pos;
      FillPeak(g, IRECT(x - 1.f, t.T, x + 1.f, t.B));
    }
  }

  // The held peak of each channel as a position on the range (not clamped).
  std::vector<float> mPeakValues;

private:
  void FillPeak(IGraphics& g, const IRECT& r) { g.FillRect(GetColor(kFR), r, &mBlend); }
};

} // namespace igraphics
} // namespace iplug
