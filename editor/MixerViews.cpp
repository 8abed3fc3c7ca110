// The editor's mixer area: the CONTROLS view (input, group and this microphone's columns) and the
// METERS view (a strip for each member of the group), and the switch between them.

#include <string>

#include "editor/Editor.h"
#include "editor/EditorTags.h"
#include "editor/controls/DotSliderControl.h"
#include "editor/controls/GainMeterControl.h"
#include "editor/controls/GroupLettersControl.h"
#include "editor/controls/GroupStripsControl.h"
#include "editor/controls/LevelMeterControl.h"
#include "editor/controls/LightControl.h"
#include "editor/controls/PillToggleControl.h"
#include "editor/controls/RideMeterControl.h"
#include "editor/controls/RingKnobControl.h"
#include "editor/controls/TypedValues.h"
#include "editor/controls/ValueTextControl.h"
#include "editor/controls/VoiceFloorHandle.h"
#include "framework/igraphics/IGraphics.h"
#include "framework/iplug/TextUtils.h"
#include "plugin/KestrovanMixer.h"

using namespace iplug;
using namespace iplug::igraphics;
using namespace kestrovanmixer::plugin;

namespace kestrovanmixer::editor
{

namespace
{

const IColor kDimText(133, 250, 250, 250);
const IColor kDivider(18, 250, 250, 250);
const IColor kWell(255, 15, 15, 15);

IText HeadingStyle()
{
  return IText(12.f, kDimText, kRegularFont, EAlign::Near);
}

IText ColumnLabelStyle()
{
  return IText(13.5f, kTextWhite, kRegularFont);
}

IText NoteStyle()
{
  return IText(10.f, kDimText, kRegularFont, EAlign::Near);
}

IText ValueStyle(float size = 12.5f)
{
  return IText(size, kDimText, kRegularFont);
}

std::string FormatDb(double value)
{
  return FormatFixed(value, 1) + " dB";
}

std::string FormatRideDb(double value)
{
  // Values under 0.05 read "off": 0.04 shows "off", 3.0 shows "3.0 dB".
  return value < 0.05 ? "off" : FormatDb(value);
}

std::string FormatSignedDbValue(double value)
{
  // Adapts FormatSignedDb to the one-argument form the value texts take.
  return FormatSignedDb(value, true);
}

} // namespace

void MixerEditor::LayoutMixerViews(IGraphics& graphics, const IColor& accent, float offset)
{
  // The rectangles below are for the offset 56; another offset moves them up or down.
  const float dy = offset - 56.f;
  // Only the vertical edges move: offset 56 gives dy 0, offset 60 moves every rectangle 4 units
  // down.
  const auto at = [dy](float l, float t, float r, float b) { return IRECT(l, t + dy, r, b + dy); };
  // Every control attached this way joins the controls group, so ShowMetersView hides them all
  // together.
  const auto attach = [&graphics](IControl* control, int tag = kNoTag)
  { return graphics.AttachControl(control, tag, kControlsGroup); };
  const auto text = [&](const IRECT& bounds, const char* str, const IText& style, int tag = kNoTag)
  { attach(new ITextControl(bounds, str, style), tag); };

  text(at(30, 102, 90, 118), "INPUT", HeadingStyle());
  // Tagged so the refresh can rewrite it; mShownGroupLabel is cleared below so that the rewrite
  // happens.
  text(at(110, 102, 314, 118), "THE GROUP \xC2\xB7 A", HeadingStyle(), kCtrlTagGroupLabel);
  text(at(336, 102, 514, 118), "THIS MIC", HeadingStyle());
  attach(new IPanelControl(at(94, 104, 95, 358), kDivider));
  attach(new IPanelControl(at(320, 104, 321, 358), kDivider));
  // Each centre also places its slider column below, and every label spans centre - 26 to centre +
  // 54.
  const std::pair<float, const char*> columns[] = {{124.f, "RANGE"},  {192.f, "RIDE"}, {260.f, "TARGET"},
                                                   {354.f, "WEIGHT"}, {414.f, "RIDE"}, {476.f, "GAIN"}};
  for (const auto& [centre, label] : columns)
    text(at(centre - 26, 128, centre + 54, 146), label, ColumnLabelStyle());
  // The well is the same rectangle the floor handle below takes as its track.
  attach(new IPanelControl(at(42, 150, 66, 270), kWell));

  attach(new LevelMeterControl(at(14, 150, 94, 295), kParamTarget, accent), kCtrlTagInputMeter);
  // The handle covers the meter's whole rectangle and moves within the well at 42 to 66.
  auto* floorHandle =
      new VoiceFloorHandle(at(14, 150, 94, 295), kParamVoiceFloor, at(42, 150, 66, 270), accent);
  attach(floorHandle, kCtrlTagVoiceFloor);
  // Links the handle to the parameter of the auto-noise-floor toggle attached next.
  floorHandle->mAutoParamIdx = kParamAutoNoiseFloor;
  attach(new PillToggleControl(at(27, 126, 81, 144), kParamAutoNoiseFloor, "ANFL", "ANFL",
                               IText(10.f, kTextWhite, kRegularFont), 1.f, accent, false))
      ->SetTooltip("Auto noise-floor");
  attach(new RingKnobControl(at(35, 298, 73, 336), kParamInput, accent));
  attach(new ValueTextControl(at(14, 336, 94, 360), kParamInput, ValueStyle(12.f), EntryStyle(12.5f),
                              FormatSignedDbValue));

  // The slider sits right of the centre and its value text below it: centre 124 gives a slider
  // from 129 to 147 and text from 106 to 170.
  const auto addSliderColumn =
      [&](float centre, int paramIdx, const IColor& columnColour, ValueTextControl::Formatter formatter)
  {
    attach(new DotSliderControl(at(centre + 5, 132, centre + 23, 318), paramIdx, columnColour));
    attach(new ValueTextControl(at(centre - 18, 308, centre + 46, 326), paramIdx, ValueStyle(),
                                EntryStyle(12.5f), std::move(formatter)));
  };
  // The three group columns take a tint of the accent; the microphone's weight column takes the
  // accent itself.
  const IColor tint = SliderColumnTint(accent);
  addSliderColumn(124, kParamRange, tint, FormatDb);
  addSliderColumn(192, kParamRide, tint, FormatRideDb);
  addSliderColumn(260, kParamTarget, tint, FormatSignedDbValue);
  addSliderColumn(354, kParamWeight, accent, FormatSignedDbValue);

  text(at(110, 336, 154, 360), "GROUP", HeadingStyle());
  attach(new GroupLettersControl(at(162, 336, 278, 360), kParamGroup, IText(12.5f, kTextWhite, kRegularFont),
                                 accent));
  attach(new PillToggleControl(at(336, 336, 423, 360), kParamPriority, "PRIORITY", "PRIORITY",
                               IText(11.f, kTextWhite, kRegularFont), 1.f, accent, false));
  text(at(432, 336, 514, 348), "Wins when", NoteStyle());
  text(at(432, 348, 514, 360), "talking over", NoteStyle());

  auto* rideMeter =
      new RideMeterControl(at(414, 150, 442, 300), accent, IText(12.5f, COLOR_TRANSPARENT, kRegularFont));
  // Starting values shown until the controls receive their first update through their tags.
  rideMeter->SetValue(0.5);
  attach(rideMeter, kCtrlTagRideMeter);
  attach(new LightControl(at(460, 131.6f, 468, 139.6f), accent), kCtrlTagLeaderLight);
  auto* gainMeter = new GainMeterControl(at(475, 150, 505, 300), accent);
  gainMeter->SetValue(30.f / 42.f);
  attach(gainMeter, kCtrlTagGainMeter);
  text(at(450, 308, 530, 326), "0.0 dB", ValueStyle(), kCtrlTagGainText);

  // Attached directly, not through attach, so it joins the meters group instead of the controls
  // group.
  graphics.AttachControl(
      new GroupStripsControl(at(30, 104, 512, 358), IText(12.f, kTextWhite, kRegularFont),
                             IText(12.f, kTextWhite, kBoldFont), IText(12.f, kDimText, kRegularFont),
                             IText(12.f, IColor(255, 255, 176, 32), kRegularFont, EAlign::Near),
                             IColor(255, 16, 16, 16), kWell, kDivider, accent, kTextWhite,
                             IColor(41, 250, 250, 250)),
      kCtrlTagGroupStrips, kMetersGroup);

  // The next refresh writes the group label and its colour.
  mShownGroupLabel.clear();
  // Setting the view to its current value makes the newly built controls follow it.
  mPlug.SetMetersView(mPlug.MetersView());
}

void MixerEditor::ShowMetersView(bool meters)
{
  IGraphics* graphics = GetGraphics(mPlug);
  if (!graphics) return;
  // Each group is hidden exactly when the other is shown.
  graphics->ForControlInGroup(kControlsGroup, [meters](IControl& control) { control.Hide(meters); });
  graphics->ForControlInGroup(kMetersGroup, [meters](IControl& control) { control.Hide(!meters); });
  // Every control is marked dirty so the change of view is redrawn.
  graphics->SetAllControlsDirty();
}

} // namespace kestrovanmixer::editor
