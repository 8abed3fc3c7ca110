#pragma once

#include <cstdint>

namespace kestrovanmixer::dsp
{

// The largest Range and Ride the core applies, whatever it is given.
inline constexpr float kMaxRangeDb = 30.0f;
inline constexpr float kMaxRideDb = 12.0f;

// This block's parameters, written by the plug-in on the audio thread before each
// AutomixCore::Process.
//
// Read the instance's settings revision (acquire) before Range, Ride and Target, and raise the
// revision (release) only after the new value is stored: then a revision always travels with
// values at least as new as itself, and a group can never settle on an old value under a new
// revision.
struct AutomixSettings
{
  float range = 10.0f;
  float ride = 0.0f;
  float target = -20.0f;
  float voiceFloorDb = -50.0f;
  bool autoNoiseFloor = false;
  uint64_t settingsRevision = 0;
  float weightDb = 0.0f;
  bool priority = false;
  bool active = true; // Bypass is off
  int32_t group = 0;  // 0..3 for "A".."D"
  uint64_t projectKey = 0;
};

} // namespace kestrovanmixer::dsp
