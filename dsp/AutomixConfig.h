#pragma once

namespace kestrovanmixer::dsp
{

// Time constants and thresholds of the automix core. The plug-in uses these defaults as they are.
struct AutomixConfig
{
  double tickSeconds = 0.001;             // nominal control period
  double leadHoldSeconds = 0.15;          // loudest and speaking this long before requesting the lead
  double silenceSeconds = 0.25;           // no member speaking this long: the silence state
  double gainSmoothingSeconds = 0.005;    // the gain in dB, per tick
  double toneDecaySeconds = 1.0;          // tone presence falls linearly from 1 to 0 in this time
  double slowFloorTimeoutSeconds = 120.0; // longest freeze of the slow floor
  bool toneDetectorEnabled = true;
  bool slowFloorReference = false; // publish the slow floor as the score reference, not -120 dB
  float belowFloorRangeDb = 6.0f;  // below the voice floor, the pull goes from 0 to 1 over this
  double belowFloorRiseSeconds = 0.3;
  double highPassHz = 150.0; // detection band
  double lowPassHz = 5000.0;
  double attackSeconds = 0.005; // rise of the slow level and of the tone presence
  double releaseSeconds = 0.3;  // fall of the slow level
  double powerSmoothingSeconds = 0.002;
  double floorInputSeconds = 0.01;
  double fastSeconds = 0.005;
  double floorWindowSeconds = 2.0; // both noise-floor trackers
  double slowFloorSeconds = 2.0;
  double floorHoldSeconds = 0.05; // floor trackers pass their input through after a reset
};

} // namespace kestrovanmixer::dsp
