#pragma once
// The control tags through which the idle tick and the editor's refresh reach the controls, and the
// control message that carries the measured speech level to the input meter.

enum EControlTags
{
  kCtrlTagTitle = 0,
  kCtrlTagStatus = 1,
  kCtrlTagInputMeter = 2,
  kCtrlTagRideMeter = 3,
  kCtrlTagGainMeter = 4,
  kCtrlTagGainText = 5,
  kCtrlTagLeaderLight = 6,
  kCtrlTagGroupLabel = 7,
  kCtrlTagGroupStrips = 8,
  kCtrlTagVoiceFloor = 9
};

// Sent to kCtrlTagInputMeter with one float: the measured speech level in dB, -200 when none.
inline constexpr int kMsgTagMeasuredLevel = 8001;

// The control groups of the two mixer views.
inline constexpr const char* kControlsGroup = "controls";
inline constexpr const char* kMetersGroup = "meters";
