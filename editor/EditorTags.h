#pragma once
// The control tags through which the idle tick and the editor's refresh reach the controls. (The
// input meter's own message, the measured level, is kMsgTagMeasuredLevel of its control.)

#include "plugin/InputMeter.h"

namespace kestrovanmixer::editor
{

enum EControlTags
{
  kCtrlTagTitle = 0,
  kCtrlTagStatus = 1,
  kCtrlTagInputMeter = kestrovanmixer::plugin::kInputMeterTag,
  kCtrlTagRideMeter = 3,
  kCtrlTagGainMeter = 4,
  kCtrlTagGainText = 5,
  kCtrlTagLeaderLight = 6,
  kCtrlTagGroupLabel = 7,
  kCtrlTagGroupStrips = 8,
  kCtrlTagVoiceFloor = 9
};

// The control groups of the two mixer views.
inline constexpr const char* kControlsGroup = "controls";
inline constexpr const char* kMetersGroup = "meters";

} // namespace kestrovanmixer::editor
