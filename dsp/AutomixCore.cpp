#include "dsp/AutomixCore.h"

#include <algorithm>
#include <cmath>

namespace kestrovanmixer::dsp
{

namespace
{

// Fourth-order Butterworth from two second-order sections: Q = 1 / (2 sin(k pi / 8)), k = 1, 3.
constexpr double kButterworthQ1 = 0.541196100146197;
constexpr double kButterworthQ2 = 1.3065629648763766;
// Band edges stay below Nyquist at low sample rates.
constexpr double kMaxEdgeOfRate = 0.49;
// Power added before a level is taken, so that silence gives a finite level (-140 dB, -200 dB).
constexpr double kDetectionPowerFloor = 1e-14;
constexpr double kEnergyPowerFloor = 1e-20;
// Time constant of the per-tick full-band energy that feeds the full-band floor.
constexpr double kTickEnergySeconds = 0.01;
// A member speaks when its level stands this far above its floor.
constexpr float kSpeakingAboveFloorDb = 6.0f;
// Hysteresis of the level gate below the voice floor.
constexpr float kLevelGateHysteresisDb = 3.0f;
// The rider measures the speech level every this many samples.
constexpr int kRiderMeasurePeriod = 32;

float PowerDb(double power) noexcept
{
  return static_cast<float>(10.0 * std::log10(power));
}

double OnePolePerSample(double seconds, double sampleRate) noexcept
{
  return seconds > 0.0 ? 1.0 - std::exp(-1.0 / (seconds * sampleRate)) : 1.0;
}

using Sections = std::array<BiquadSection, AutomixCore::kSectionsPerChannel>;
static_assert(AutomixCore::kSectionsPerChannel == 4);

// x through the four sections in order, written out so that they need no loop.
inline double RunSections(Sections& sections, double x) noexcept
{
  x = sections[0].Process(x);
  x = sections[1].Process(x);
  x = sections[2].Process(x);
  return sections[3].Process(x);
}

// Two doubles, one operation for both: on x86-64 one SSE2 instruction.
using Double2 = double __attribute__((vector_size(16)));

// Both detection channels' sections side by side, a channel to a lane, for stereo input. Each lane does
// the operations of BiquadSection::Process in its order, so each channel's result is the same to the bit.
class SectionPairs
{
public:
  explicit SectionPairs(const std::array<Sections, AutomixCore::kDetectionChannels>& channels) noexcept
  {
    for (int s = 0; s < AutomixCore::kSectionsPerChannel; ++s)
    {
      const BiquadSection& l = channels[0][s];
      const BiquadSection& r = channels[1][s];
      pairs[s] = Pair{Double2{l.b0, r.b0}, Double2{l.b1, r.b1}, Double2{l.b2, r.b2}, Double2{l.a1, r.a1},
                      Double2{l.a2, r.a2}, Double2{l.z1, r.z1}, Double2{l.z2, r.z2}};
    }
  }

  Double2 Run(Double2 x) noexcept
  {
    x = Step(pairs[0], x);
    x = Step(pairs[1], x);
    x = Step(pairs[2], x);
    return Step(pairs[3], x);
  }

  void StoreState(std::array<Sections, AutomixCore::kDetectionChannels>& channels) const noexcept
  {
    for (int s = 0; s < AutomixCore::kSectionsPerChannel; ++s)
      for (int c = 0; c < AutomixCore::kDetectionChannels; ++c)
      {
        channels[c][s].z1 = pairs[s].z1[c];
        channels[c][s].z2 = pairs[s].z2[c];
      }
  }

private:
  struct Pair
  {
    Double2 b0, b1, b2, a1, a2, z1, z2;
  };

  static Double2 Step(Pair& p, Double2 x) noexcept
  {
    const Double2 y = p.b0 * x + p.z1;
    p.z1 = p.b1 * x - p.a1 * y + p.z2;
    p.z2 = p.b2 * x - p.a2 * y;
    return y;
  }

  std::array<Pair, AutomixCore::kSectionsPerChannel> pairs;
};

} // namespace

void AutomixCore::Configure(double sampleRate, int slot, const AutomixConfig& c) noexcept
{
  slotIndex = slot;
  config = c;
  periodSamples = std::max(1, static_cast<int32_t>(std::lround(sampleRate * config.tickSeconds)));
  periodSeconds = periodSamples / sampleRate;
  DesignFilters(sampleRate, config);
  bandFloor.Configure(periodSeconds, config.floorWindowSeconds, config.slowFloorSeconds,
                      config.floorHoldSeconds);
  fullBandFloor.Configure(periodSeconds, config.floorWindowSeconds, config.slowFloorSeconds,
                          config.floorHoldSeconds);
  tickEnergyCoef = 1.0 - std::exp(-periodSeconds / kTickEnergySeconds);
  belowFloorCoef = config.belowFloorRiseSeconds > 0.0
                       ? static_cast<float>(1.0 - std::exp(-periodSeconds / config.belowFloorRiseSeconds))
                       : 1.0f;
  gainCoef = 1.0 - std::exp(-periodSeconds / config.gainSmoothingSeconds);
  const auto rate = static_cast<float>(sampleRate);
  speechFollower.Configure(LevelFollowerConfig{rate, 0.15f, 0.5f, 0.15f, -96.0f, 0.001f, 0.15f});
  // A gate threshold of -1 lets every sample through.
  fullBandFollower.Configure(LevelFollowerConfig{rate, 0.05f, -1.0f, 0.02f, -96.0f, 0.001f, 0.15f});
  rider = LevelRider{};
  rider.Configure(rate);
  toneAttackCoef = 1.0 - std::exp(-periodSeconds / config.attackSeconds);
  ConfigureToneDetector(sampleRate, slot);
  Reset();
}

void AutomixCore::DesignFilters(double sampleRate, const AutomixConfig& c) noexcept
{
  const double highPassHz = std::min(c.highPassHz, kMaxEdgeOfRate * sampleRate);
  const double lowPassHz = std::min(c.lowPassHz, kMaxEdgeOfRate * sampleRate);
  const std::array<BiquadSection, kSectionsPerChannel> band{
      BiquadSection::HighPass(highPassHz, kButterworthQ1, sampleRate),
      BiquadSection::HighPass(highPassHz, kButterworthQ2, sampleRate),
      BiquadSection::LowPass(lowPassHz, kButterworthQ1, sampleRate),
      BiquadSection::LowPass(lowPassHz, kButterworthQ2, sampleRate)};
  filters.fill(band);
  attackCoef = OnePolePerSample(c.attackSeconds, sampleRate);
  releaseCoef = OnePolePerSample(c.releaseSeconds, sampleRate);
  powerSmoothingCoef = OnePolePerSample(c.powerSmoothingSeconds, sampleRate);
  floorInputCoef = OnePolePerSample(c.floorInputSeconds, sampleRate);
  fastCoef = OnePolePerSample(c.fastSeconds, sampleRate);
  ResetFilters();
}

void AutomixCore::ResetFilters() noexcept
{
  for (auto& channel : filters)
    for (BiquadSection& section : channel)
      section.Clear();
  detectPower = slowPower = floorInputPower = fastPower = 0.0;
}

void AutomixCore::Reset() noexcept
{
  ResetFilters();
  bandFloor.Restart();
  fullBandFloor.Restart();
  speechFollower.Clear();
  fullBandFollower.Clear();
  rider.Restart();
  tickEnergySum = tickEnergy = 0.0;
  belowFloor = 0.0f;
  ownState = MemberState{};
  share = GroupShareResult{};
  riderIdle = true;
  levelGate = false;
  riderPhase = 0;
  riderGate = 0.0f;
  rideShownDb = 0.0f;
  sampleCounter = 0;
  gainDb = 0.0f;
  tonePresence = 0.0f;
  linearGain = 1.0;
  gainStep = 0.0;
  leadHold = floorTimer = silenceTimer = 0.0;
  leadershipRequest = 0;
  if (toneDetectorEnabled) toneDetector.Reset();
}

void AutomixCore::Process(const double* const* in, double* const* out, int nChannels, int nFrames,
                          GroupView& view) noexcept
{
  const int n = std::max(0, nChannels);
  int position = 0;
  bool ticked = false;
  while (position < nFrames)
  {
    const int chunk = std::min(periodSamples - sampleCounter, nFrames - position);
    if (n == 1)
      ProcessSamples<1>(in, out, n, position, position + chunk);
    else if (n == 2)
      ProcessSamples<2>(in, out, n, position, position + chunk);
    else
      ProcessSamples<0>(in, out, n, position, position + chunk);
    position += chunk;
    sampleCounter += chunk;
    if (sampleCounter >= periodSamples)
    {
      sampleCounter = 0;
      ControlTick(view);
      if (!ticked || share.settingsRevision >= blockAgreement.revision)
        blockAgreement = {share.settingsRevision, share.range, share.ride, share.target};
      ticked = true;
    }
  }
  blockTicked = ticked;
}

// The per-sample work of frames [begin, end), all within one control period. The state the loop
// changes is held in locals (written back at the end), so that the stores to `out`, which may alias any
// double, do not force it back to memory at every sample; mono and stereo (kChannels 1 and 2) have their
// channel loops unrolled, any other count (kChannels 0) takes n. The sums start from 0 and run in channel
// order, as the results depend on it to the bit.
template <int kChannels>
void AutomixCore::ProcessSamples(const double* const* in, double* const* out, int n, int begin,
                                 int end) noexcept
{
  const int channels = kChannels > 0 ? kChannels : n;
  const double invN = channels >= 1 ? 1.0 / channels : 0.0;
  const int nDet = std::min(channels, kDetectionChannels);
  auto bands = filters;
  SectionPairs pairs(filters);
  double detect = detectPower, slow = slowPower, fast = fastPower, floorInput = floorInputPower;
  double energySum = tickEnergySum;
  double gain = linearGain;
  LevelFollower fullBand = fullBandFollower;
  for (int i = begin; i < end; ++i)
  {
    // Detection power: channel 0, and all further channels summed into the second detector.
    double detectSum = 0.0;
    if constexpr (kChannels == 2)
    {
      const Double2 y = pairs.Run(Double2{in[0][i], in[1][i]});
      detectSum += y[0] * y[0];
      detectSum += y[1] * y[1];
    }
    else if (nDet > 0)
    {
      const double y = RunSections(bands[0], in[0][i]);
      detectSum += y * y;
    }
    if (kChannels != 2 && nDet > 1)
    {
      double x = in[1][i];
      for (int k = 2; k < channels; ++k)
        x += in[k][i];
      const double y = RunSections(bands[1], x);
      detectSum += y * y;
    }
    const double ms = nDet > 0 ? detectSum * invN : 0.0;
    detect += (ms - detect) * powerSmoothingCoef;
    slow += (detect - slow) * (detect > slow ? attackCoef : releaseCoef);
    fast += (ms - fast) * fastCoef;
    floorInput += (ms - floorInput) * floorInputCoef;

    double squares = 0.0;
    double sum = 0.0;
    for (int k = 0; k < channels; ++k)
    {
      squares += in[k][i] * in[k][i];
      sum += in[k][i];
    }
    const auto r = static_cast<float>(std::sqrt(squares * invN));
    fullBand.Update(r, 1.0f);
    energySum += double{r} * double{r};

    if (!riderIdle)
    {
      if (riderPhase == 0) rider.MeasureSpeech(speechFollower, tonePresence);
      speechFollower.Update(r, riderGate);
      rider.Update(riderGate);
      riderPhase = (riderPhase + 1) % kRiderMeasurePeriod;
    }

    if (toneDetectorEnabled) toneDetector.PushSample(static_cast<float>(sum * invN));

    for (int k = 0; k < channels; ++k)
      out[k][i] = in[k][i] * gain;
    gain += gainStep;
  }
  if constexpr (kChannels == 2)
    pairs.StoreState(filters);
  else
    filters = bands;
  detectPower = detect;
  slowPower = slow;
  fastPower = fast;
  floorInputPower = floorInput;
  tickEnergySum = energySum;
  linearGain = gain;
  fullBandFollower = fullBand;
}

void AutomixCore::ApplyHeldGain(const double* const* in, double* const* out, int nChannels,
                                int nFrames) const noexcept
{
  for (int k = 0; k < nChannels; ++k)
    for (int i = 0; i < nFrames; ++i)
      out[k][i] = in[k][i] * linearGain;
}

void AutomixCore::FollowGroup(int nFrames, GroupView& view) noexcept
{
  // In 64 bits: a partly counted period plus the longest block an int can give does not fit in 32.
  const int64_t counted = int64_t{sampleCounter} + std::max(0, nFrames);
  const int64_t periods = counted / periodSamples;
  sampleCounter = static_cast<int32_t>(counted % periodSamples);
  blockTicked = periods > 0;
  if (!blockTicked) return;
  // The periods go by all the same: the tick counts them, and the others see this member go on.
  tickCount += static_cast<uint64_t>(periods - 1);
  TickLevels levels;
  levels.levelDb = ownState.levelDb;
  PublishOwnState(levels, view);
  InactiveTargetDb(view);
  blockAgreement = {share.settingsRevision, share.range, share.ride, share.target};
}

// Once per control period, in this order: measure, publish, then take this period's gain target
// from the group (or from nothing while bypassed) and set the ramp towards it.
void AutomixCore::ControlTick(GroupView& view) noexcept
{
  const TickLevels levels = MeasureTickLevels();
  UpdateTonePresence();
  UpdateLevelGate(levels);
  UpdateBelowFloor(levels);
  PublishOwnState(levels, view);
  SetGainRamp(settings.active ? ActiveTargetDb(view) : InactiveTargetDb(view));
}

AutomixCore::TickLevels AutomixCore::MeasureTickLevels() noexcept
{
  TickLevels levels;
  levels.levelDb = PowerDb(slowPower + kDetectionPowerFloor);
  bandFloor.Update(PowerDb(floorInputPower + kDetectionPowerFloor));
  levels.fullBandValid = fullBandFollower.IsValid();
  levels.fullBandDb = fullBandFollower.MeanSquareDb();
  const double energy = tickEnergySum / periodSamples;
  tickEnergySum = 0.0;
  tickEnergy += (energy - tickEnergy) * tickEnergyCoef;
  levels.energyDb = PowerDb(tickEnergy + kEnergyPowerFloor);
  fullBandFloor.Update(levels.energyDb);
  return levels;
}

void AutomixCore::UpdateTonePresence() noexcept
{
  if (toneDetectorEnabled && toneDetector.toneDetected)
    tonePresence += static_cast<float>((1.0 - tonePresence) * toneAttackCoef);
  else
    tonePresence = static_cast<float>(std::max(0.0, tonePresence - periodSeconds / config.toneDecaySeconds));
}

void AutomixCore::UpdateLevelGate(const TickLevels& levels) noexcept
{
  if (settings.autoNoiseFloor)
    levelGate = true;
  else if (!levels.fullBandValid)
    levelGate = false;
  else if (levels.fullBandDb > settings.voiceFloorDb)
    levelGate = true;
  else if (levels.fullBandDb < settings.voiceFloorDb - kLevelGateHysteresisDb)
    levelGate = false;
}

// Below-floor pull: rises over 0.3 s as the level sinks under the voice floor, falls at once.
void AutomixCore::UpdateBelowFloor(const TickLevels& levels) noexcept
{
  const float heardDb = levels.fullBandValid ? std::max(levels.energyDb, levels.fullBandDb) : levels.energyDb;
  const float voiceFloorDb =
      settings.autoNoiseFloor ? fullBandFloor.floorDb + kAutoFloorAboveNoiseDb : settings.voiceFloorDb;
  const float pull = config.belowFloorRangeDb > 0.0f
                         ? std::clamp((voiceFloorDb - heardDb) / config.belowFloorRangeDb, 0.0f, 1.0f)
                         : 0.0f;
  if (belowFloor > pull)
    belowFloor = pull;
  else
    belowFloor += (pull - belowFloor) * belowFloorCoef;
}

// The gain published is the one before this tick's update.
void AutomixCore::PublishOwnState(const TickLevels& levels, GroupView& view) noexcept
{
  ownState.active = settings.active;
  ownState.priority = settings.priority;
  ownState.group = settings.group;
  ownState.floorDb = bandFloor.floorDb;
  ownState.levelDb = levels.levelDb;
  ownState.published = true;
  ownState.referenceDb = config.slowFloorReference ? bandFloor.slowFloorDb : kScoreReferenceDb;
  ownState.weightDb = settings.weightDb;
  ownState.tonePresence = tonePresence;
  ownState.speaking = levelGate && levels.levelDb >= ownState.floorDb + kSpeakingAboveFloorDb;
  ownState.speakingFast =
      levelGate && PowerDb(fastPower + kDetectionPowerFloor) >= ownState.floorDb + kSpeakingAboveFloorDb;
  ownState.leadershipRequest = leadershipRequest;
  ++tickCount;
  ownState.tick = tickCount;
  view.now = tickCount;
  ownState.projectKey = settings.projectKey;
  ownState.range = settings.range;
  ownState.ride = settings.ride;
  ownState.target = settings.target;
  ownState.settingsRevision = settings.settingsRevision;
  ownState.gainDb = gainDb;

  PrepareForReaders(ownState);
  if (view.table != nullptr && GroupTable::IsSlotIndex(slotIndex))
    view.table->slots[slotIndex].WriteAudioBlock(ownState);
}

float AutomixCore::ActiveTargetDb(GroupView& view) noexcept
{
  share = ComputeGroupShare(view, slotIndex, ownState);
  const float range = std::clamp(share.range, 0.0f, kMaxRangeDb);
  AdvanceSlowFloor();
  const bool isLeader = share.leaderSlot == slotIndex;
  UpdateLeadHold(isLeader);
  silenceTimer = share.anySpeakingFast ? 0.0 : silenceTimer + periodSeconds;
  const float targetDb = ShareTargetDb(isLeader, range);
  const bool leaderAndLoudest = isLeader && share.loudest;
  UpdateRider(leaderAndLoudest && ownState.speakingFast, share.ride, share.target);
  return WithRide(targetDb, leaderAndLoudest, range);
}

// While bypassed the instance takes no part in the group: no share, no lead, no ride, unity gain; it
// only keeps up with the settings the group agrees on. The timers, the slow floor and the leadership
// request stay as they are.
float AutomixCore::InactiveTargetDb(GroupView& view) noexcept
{
  share = GroupShareResult{};
  const SettingsAgreement agreed = AgreedSettings(view, slotIndex, ownState);
  share.range = agreed.range;
  share.ride = agreed.ride;
  share.target = agreed.target;
  share.settingsRevision = agreed.revision;
  leadHold = 0.0;
  UpdateRider(false, 0.0f, settings.target);
  rideShownDb = 0.0f;
  return 0.0f;
}

// The slow floor moves while the group's floors are quiet, else only once it has stood still for
// slowFloorTimeoutSeconds.
void AutomixCore::AdvanceSlowFloor() noexcept
{
  bool floorMayMove = true;
  if (share.quietFloors)
    floorTimer = 0.0;
  else
  {
    floorTimer += periodSeconds;
    floorMayMove = floorTimer >= config.slowFloorTimeoutSeconds;
  }
  bandFloor.AdvanceSlowFloor(floorMayMove);
}

// Loudest and speaking for leadHoldSeconds requests the lead, later than every member's request.
void AutomixCore::UpdateLeadHold(bool isLeader) noexcept
{
  if (ownState.speakingFast && share.loudest)
  {
    leadHold = std::min(config.leadHoldSeconds, leadHold + periodSeconds);
    if (leadHold >= config.leadHoldSeconds && !isLeader) leadershipRequest = share.maxRequest + 1;
  }
  else
  {
    leadHold = std::max(0.0, leadHold - 0.5 * periodSeconds); // drains at half speed
  }
}

// The share, or in the group's silence the leader open and the others at -range; lowered by the
// below-floor pull (not the leader) and by a tone, never below -range.
float AutomixCore::ShareTargetDb(bool isLeader, float range) const noexcept
{
  float targetDb;
  if (share.leaderSlot >= 0 && silenceTimer >= config.silenceSeconds && !share.priorityTalker)
    targetDb = share.releaseDb;
  else if (isLeader)
    targetDb = share.shareDb;
  else
    targetDb = share.shareDb + (-range - share.shareDb) * belowFloor;
  return std::max(targetDb - range * tonePresence, -range);
}

float AutomixCore::WithRide(float targetDb, bool leaderAndLoudest, float range) noexcept
{
  const float ride = rider.outDb;
  if (ride > 0.0f)
  {
    // Only the leading, loudest member is boosted.
    rideShownDb = leaderAndLoudest ? (1.0f - tonePresence) * ride : 0.0f;
    return targetDb + rideShownDb;
  }
  // A cut reaches everybody while the rider's envelope decays.
  rideShownDb = ride;
  return leaderAndLoudest ? targetDb + ride : std::max(targetDb + ride, -range);
}

// The linear gain reaches the smoothed target at the end of the next period.
void AutomixCore::SetGainRamp(float desiredDb) noexcept
{
  gainDb += static_cast<float>((desiredDb - gainDb) * gainCoef);
  gainStep = (std::pow(10.0, 0.05 * gainDb) - linearGain) / periodSamples;
}

void AutomixCore::UpdateRider(bool gate, float ride, float target) noexcept
{
  rider.rangeDb = std::isfinite(ride) ? std::clamp(ride, 0.0f, kMaxRideDb) : 0.0f;
  if (std::isfinite(target)) rider.targetDb = target;
  const bool idle = rider.rangeDb <= 0.0f && rider.currentDb == 0.0f;
  if (idle && !riderIdle)
  {
    speechFollower.Clear(); // forget the speech level
    riderPhase = 0;
  }
  riderIdle = idle;
  riderGate = gate && !idle ? 1.0f : 0.0f;
}

GroupShareResult AutomixCore::ComputeGroupShare(GroupView& view, int ownSlot, const MemberState& own) noexcept
{
  GroupShareScan scan(own, ownSlot);
  scan.Scan(view);
  return scan.Finish();
}

// A refused detector configuration switches the detector off silently; the rest of the core runs on.
void AutomixCore::ConfigureToneDetector(double sampleRate, int slot) noexcept
{
  toneDetectorEnabled = config.toneDetectorEnabled;
  if (!toneDetectorEnabled) return;
  try
  {
    toneDetector.Configure(ToneConfigForSlot(sampleRate, slot));
  }
  catch (...)
  {
    toneDetectorEnabled = false;
  }
}

} // namespace kestrovanmixer::dsp
