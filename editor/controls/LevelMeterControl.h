#pragma once
// The input meter: the average level as a bar over -60..0 dB with the held peak as a tick, the
// target band (Target ± 3 dB) that the user drags or types, the measured speech level as a line
// coloured by its distance to the target, and a text band under the track. User-interface thread.

#include "framework/igraphics/IVectorControls.h"

namespace kestrovanmixer::editor
{

// The message that carries the measured speech level in dB (one float; -200 when none).
inline constexpr int kMsgTagMeasuredLevel = 8001;

class LevelMeterControl : public iplug::igraphics::IVPeakAvgMeterControl<1>
{
public:
  // targetParamIdx below 0 disables every target interaction; accent is the bar colour.
  LevelMeterControl(const iplug::igraphics::IRECT& bounds, int targetParamIdx,
                    const iplug::igraphics::IColor& accent);
  // A target drag cut short by the editor closing still closes its host edit.
  ~LevelMeterControl() override;

  void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseOut() override;
  void OnMsgFromDelegate(int msgTag, int dataSize, const void* pData) override;
  void OnTextEntryCompletion(const char* str, int valIdx) override;
  void OnAttached() override;
  void Draw(iplug::igraphics::IGraphics& g) override;
  void DrawPeak(iplug::igraphics::IGraphics& g, const iplug::igraphics::IRECT& r, int chIdx,
                bool aboveBaseValue) override;
  void MakeTrackRects(const iplug::igraphics::IRECT& bounds) override;

  // The band Target ± tolerance on the track.
  iplug::igraphics::IRECT GetTargetBand() const;
  // The held peak in dB; the low end for a silent or non-finite peak.
  float GetLevelDb() const;
  // Sends the Target for a pointer height on the track (inside an open host edit).
  void SetTargetFromY(float y);

  iplug::igraphics::IColor mPeakColor{209, 250, 250, 250};
  iplug::igraphics::IColor mPeakClipColor{255, 235, 64, 52};
  iplug::igraphics::IColor mBandFillColor;
  iplug::igraphics::IColor mOnTargetColor;
  iplug::igraphics::IColor mBelowTargetColor{255, 232, 176, 63};
  iplug::igraphics::IColor mAboveTargetColor{255, 235, 64, 52};
  iplug::igraphics::IColor mBandShadeColor{122, 0, 0, 0};
  iplug::igraphics::IColor mBandShadeHoverColor{158, 0, 0, 0};
  iplug::igraphics::IColor mBandLineColor{204, 250, 250, 250};
  iplug::igraphics::IColor mBandLineHoverColor{255, 250, 250, 250};
  bool mShowTarget = true;
  float mTargetDb = -20.f;
  float mToleranceDb = 3.f;
  int mTargetParamIdx;
  bool mDraggingTarget = false;
  bool mTargetHover = false;
  float mMeasuredDb = -96.f;
  float mTextBandHeight = 25.f;
  bool mTextBandAtBottom = true;
  float mTrackMaxWidth = 24.f;
  iplug::igraphics::IText mLevelText;
  iplug::igraphics::IText mTargetText;
  bool mUseTargetText = true;

private:
  const iplug::igraphics::IRECT& Track() const;
  iplug::igraphics::IRECT TextBand() const;
  bool InTargetZone(float x) const;
  // The colour of the level line and text for the measured level.
  const iplug::igraphics::IColor& LevelColor() const;
  float PositionOfDb(float db) const;
};

} // namespace kestrovanmixer::editor
