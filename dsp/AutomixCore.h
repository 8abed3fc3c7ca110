#pragma once

#include "dsp/AutomixConfig.h"
#include "dsp/AutomixSettings.h"
#include "dsp/BiquadSection.h"
#include "dsp/FloorTracker.h"
#include "dsp/GroupShare.h"
#include "dsp/GroupView.h"
#include "dsp/LevelFollower.h"
#include "dsp/LevelRider.h"
#include "dsp/MemberState.h"
#include "dsp/ToneDetector.h"

#include <array>
#include <cstdint>

namespace kestrovanmixer::dsp
{

// One instance's automatic-mixing engine. Per sample it measures the band-filtered detection
// power and the full-band level, rides the level and applies the gain as a linear ramp; once
// per control period (1 ms, whole samples) it publishes its state into its group slot, takes
// its share of the group's gain and sets the ramp for the next period.
//
// Threads: Configure on the host thread while processing is stopped; everything else on the
// instance's audio thread, wait-free (Reset also on the host thread).
struct AutomixCore
{
  static constexpr int kDetectionChannels = 2;
  static constexpr int kSectionsPerChannel = 4;
  // Fixed score reference: a level's score is its height above -120 dB.
  static constexpr float kScoreReferenceDb = -120.0f;
  // The automatic voice floor stands this far above the full-band noise floor.
  static constexpr float kAutoFloorAboveNoiseDb = 6.0f;

  AutomixSettings settings;
  AutomixConfig config;
  std::array<std::array<BiquadSection, kSectionsPerChannel>, kDetectionChannels> filters{};

  // One-pole coefficients per sample of attackSeconds, releaseSeconds, powerSmoothingSeconds,
  // floorInputSeconds and fastSeconds.
  double attackCoef = 1.0;
  double releaseCoef = 1.0;
  double powerSmoothingCoef = 1.0;
  double floorInputCoef = 1.0;
  double fastCoef = 1.0;

  double detectPower = 0.0;
  double slowPower = 0.0; // rises with attackSeconds, falls with releaseSeconds
  double floorInputPower = 0.0;
  double fastPower = 0.0;
  FloorTracker bandFloor;
  FloorTracker fullBandFloor;
  double tickEnergySum = 0.0;
  double tickEnergy = 0.0;
  double tickEnergyCoef = 1.0;
  MemberState ownState;
  GroupShareResult share;
  // The agreed settings of the newest revision that a control tick of the last Process call found
  // (among equal revisions, the last tick's): a tick that could not read the slot holding them, its
  // writer interrupted mid-write, does not turn the block's agreement back.
  SettingsAgreement blockAgreement;
  // Whether the last Process call ran a control tick: a block shorter than the control period may not.
  bool blockTicked = false;
  int32_t slotIndex = 0;
  int32_t periodSamples = 48;
  int32_t sampleCounter = 0;
  double periodSeconds = 0.001;
  double gainCoef = 1.0;
  double toneAttackCoef = 1.0;
  float belowFloor = 0.0f;
  float belowFloorCoef = 1.0f;
  double linearGain = 1.0;
  double gainStep = 0.0;
  double leadHold = 0.0;
  double floorTimer = 0.0;
  double silenceTimer = 0.0;
  float gainDb = 0.0f;
  float tonePresence = 0.0f;

  ToneDetector toneDetector;
  // False when the configuration switched the detector off or its configuration was refused.
  bool toneDetectorEnabled = false;

  LevelFollower speechFollower;   // gated follower of the full-band level, for the rider
  LevelFollower fullBandFollower; // ungated, for the level gate
  LevelRider rider;
  bool riderIdle = true;
  bool levelGate = false;
  int32_t riderPhase = 0;
  float riderGate = 0.0f;
  float rideShownDb = 0.0f;
  uint64_t leadershipRequest = 0;
  // Control ticks since construction. A reset does not restart it, so the published tick and
  // the group view's `now` never go back and a member that stopped stays stopped.
  uint64_t tickCount = 0;

  void Configure(double sampleRate, int slot, const AutomixConfig& c) noexcept;
  void DesignFilters(double sampleRate, const AutomixConfig& c) noexcept;
  void ResetFilters() noexcept;
  void Reset() noexcept;

  // Audio thread, wait-free. `in` and `out` may be the same arrays. Publishes into the table
  // that `view` is attached to.
  void Process(const double* const* in, double* const* out, int nChannels, int nFrames,
               GroupView& view) noexcept;
  // Audio thread, prefetch blocks: the present gain, unchanged; nothing is measured or published.
  void ApplyHeldGain(const double* const* in, double* const* out, int nChannels, int nFrames) const noexcept;
  // Audio thread, wait-free, blocks the host's bypass passes through: nothing is heard and the gain
  // stays as it is. When control periods end in the block, the instance publishes itself once,
  // inactive and with its levels as they stood, and reads the settings the group agrees on.
  void FollowGroup(int nFrames, GroupView& view) noexcept;

  static GroupShareResult ComputeGroupShare(GroupView& view, int ownSlot, const MemberState& own) noexcept;

private:
  // What a control tick measures; levels in dB.
  struct TickLevels
  {
    float levelDb = 0.0f; // the slow detection level, published
    bool fullBandValid = false;
    float fullBandDb = 0.0f; // the full-band follower's level, for the level gate
    float energyDb = 0.0f;   // the period's full-band energy, which feeds the full-band floor
  };

  template <int kChannels>
  void ProcessSamples(const double* const* in, double* const* out, int n, int begin, int end) noexcept;
  void ControlTick(GroupView& view) noexcept;
  // The steps of a control tick, in the order it runs them.
  TickLevels MeasureTickLevels() noexcept;
  void UpdateTonePresence() noexcept;
  void UpdateLevelGate(const TickLevels& levels) noexcept;
  void UpdateBelowFloor(const TickLevels& levels) noexcept;
  void PublishOwnState(const TickLevels& levels, GroupView& view) noexcept;
  // The gain this tick aims at, in dB: from the group's share and the ride, or 0 while bypassed.
  float ActiveTargetDb(GroupView& view) noexcept;
  float InactiveTargetDb(GroupView& view) noexcept;
  void AdvanceSlowFloor() noexcept;
  void UpdateLeadHold(bool isLeader) noexcept;
  float ShareTargetDb(bool isLeader, float range) const noexcept;
  float WithRide(float targetDb, bool leaderAndLoudest, float range) noexcept;
  void SetGainRamp(float desiredDb) noexcept;
  void UpdateRider(bool gate, float ride, float target) noexcept;
  void ConfigureToneDetector(double sampleRate, int slot) noexcept;
};

} // namespace kestrovanmixer::dsp
