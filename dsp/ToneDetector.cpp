#include "dsp/ToneDetector.h"

#include "dsp/FrameFft.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace kestrovanmixer::dsp
{
namespace
{

constexpr double kTinyPower = 1e-30; // keeps the dB ratios finite for empty bins
// A candidate's power ratio may fall this much short of the threshold's: 0.0043 dB, far more than the
// rounding of a ratio (1e-16) and of its single-precision logarithm (1e-5 dB) can make up.
constexpr double kCandidateMargin = 0.999;

// The value at `position` of the first `count` values in ascending order, found by selection. Reorders them.
template <typename T>
T NthSmallest(T* values, std::size_t count, std::size_t position) noexcept
{
  std::nth_element(values, values + position, values + count);
  return values[position];
}

// Two doubles, one operation for both.
using Double2 = double __attribute__((vector_size(16)));

// How many of values[0..n) stand above x, two at a time. A NaN does not: it only sends a bin on to its
// exact median.
std::uint64_t CountAbove(const double* values, std::uint64_t n, double x) noexcept
{
  const Double2 limit = {x, x};
  decltype(limit < limit) above = {0, 0}; // each lane counts down by one (a true comparison is -1)
  std::uint64_t i = 0;
  for (; i + 2 <= n; i += 2)
  {
    Double2 v;
    std::memcpy(&v, values + i, sizeof v);
    above += limit < v;
  }
  std::uint64_t count = static_cast<std::uint64_t>(-(above[0] + above[1]));
  if (i < n && x < values[i]) ++count;
  return count;
}

// 10 log10 of a power ratio: the ratio is formed in double, the logarithm taken in single precision.
float RatioDb(double numerator, double denominator) noexcept
{
  return 10.0f *
         std::log10(static_cast<float>(std::max(numerator, kTinyPower) / std::max(denominator, kTinyPower)));
}

} // namespace

ToneDetector::ToneDetector()
{
  FrameFft::Shared();
  Configure(ToneDetectorConfig{});
}

void ToneDetector::Configure(const ToneDetectorConfig& newConfig)
{
  const ToneDetectorConfig& c = newConfig;
  if (!std::isfinite(c.sampleRate) || c.sampleRate <= 0.0f)
    throw std::invalid_argument("detector sample rate must be positive");
  const int stages = ToneDecimationStages(c.sampleRate);
  const float rate = c.sampleRate / static_cast<float>(1 << stages); // exact: a power of two
  if (!std::isfinite(c.lowHz) || !std::isfinite(c.highHz) || c.lowHz <= 0.0f || c.lowHz >= c.highHz ||
      c.highHz > 0.5f * rate)
    throw std::invalid_argument("detector frequency range is invalid");
  if (c.hop == 0 || c.hop > kFrameSize) throw std::invalid_argument("detector hop is outside the window");
  // Subtracting after the comparison keeps guardBins + 64 from wrapping around.
  if (c.neighbourBins < c.guardBins || c.neighbourBins - c.guardBins > kMaxNeighbourSpan)
    throw std::invalid_argument("detector floor window exceeds its buffer");
  if (!std::isfinite(c.binSmoothing) || c.binSmoothing <= 0.0f || c.binSmoothing > 1.0f)
    throw std::invalid_argument("detector bin smoothing must be in (0, 1]");
  if (c.neighbourBins == c.guardBins)
    throw std::invalid_argument("detector floor neighbourhood must exceed its guard");
  if (c.growingPersistence == 0) throw std::invalid_argument("detector persistence must contain frames");
  if (c.sustainedPersistence < c.growingPersistence)
    throw std::invalid_argument("detector sustained persistence must not be shorter than its growing one");

  config = c;
  decimationStages = stages;
  analysisRate = rate;
  candidateScale =
      std::isfinite(config.minProminenceDb)
          ? 1.0 / (std::pow(10.0, static_cast<double>(config.minProminenceDb) / 10.0) * kCandidateMargin)
          : std::numeric_limits<double>::infinity();
  const float scale = static_cast<float>(kFrameSize) / analysisRate;
  binLo = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::ceil(scale * config.lowHz)));
  binHi = std::min<std::uint64_t>(kMaxBin, static_cast<std::uint64_t>(std::floor(scale * config.highHz)));
  // binLo + 2 * guardBins >= binHi, written so that a huge guardBins cannot wrap around.
  if (binHi <= binLo || config.guardBins >= (binHi - binLo + 1) / 2)
    throw std::invalid_argument("detector range is too narrow for its neighbourhood");

  Reset();
}

void ToneDetector::Reset() noexcept
{
  for (HalfBandDecimator& decimator : decimators)
    decimator.Reset();
  ring.fill(0.0f);
  power.fill(0.0);
  smoothedPower.fill(0.0);
  writePos = 0;
  filled = 0;
  hopCounter = 0;
  phaseDelay = config.phase % std::max<std::uint64_t>(config.hop, 1);
  frameRms = 0.0f;
  frameReady = false;
  hopRemaining = 0;
  runLength = 0;
  onsetCount = 0;
  smoothedPitch = 0.0f;
  sumDelta = 0.0f;
  sumAbsDelta = 0.0f;
  toneDetected = false;
  smoothedValid = false;
}

bool ToneDetector::Decimate(float& x) noexcept
{
  for (int stage = 0; stage < decimationStages; ++stage)
    if (!decimators[static_cast<std::size_t>(stage)].Push(x, x)) return false;
  return true;
}

void ToneDetector::ContinueProminence() noexcept
{
  // The share of the bins that this point of the hop calls for, so that the decision finds most done.
  const std::uint64_t binCount = binHi - binLo + 1;
  UpdateProminence(binLo +
                   binCount * (config.hop - hopRemaining + 1) / std::max<std::uint64_t>(config.hop - 1, 1));
}

void ToneDetector::FinishFrame() noexcept
{
  hopRemaining = 0;
  frameReady = false;
  DecideFrame();
}

// The frame's samples oldest first, windowed, go into the transform in bit-reversed order; the sum of their
// squares runs alongside, in the same order as ever.
void ToneDetector::AnalyseFrame() noexcept
{
  const FrameFft& fft = FrameFft::Shared();
  FrameFft::Buffers data;
  double sumSquares = 0.0;
  for (std::size_t i = 0; i < kFrameSize; ++i)
  {
    const float s = ring[(writePos + i) % kFrameSize];
    sumSquares += static_cast<double>(s) * static_cast<double>(s);
    const std::size_t j = fft.bitReverse[i];
    data.re[i] = ring[(writePos + j) % kFrameSize] * fft.window[j];
    data.im[i] = 0.0f;
  }
  frameRms = static_cast<float>(std::sqrt(sumSquares / static_cast<double>(kFrameSize)));
  fft.Transform(data, binHi);
  for (std::uint64_t k = binLo; k <= binHi; ++k)
  {
    const double re = data.re[k];
    const double im = data.im[k];
    power[k] = re * re + im * im;
  }
  hopRemaining = config.hop;
  StartProminence();
  frameReady = true;
}

void ToneDetector::StartProminence() noexcept
{
  nextProminenceBin = binLo;
  peakBin = binLo;
  peakProminenceDb = kNoProminenceDb;
  // Each block's smallest power, of the analysed bins in it; a NaN counts as the smallest of all.
  blockMinima.fill(std::numeric_limits<double>::infinity());
  for (std::uint64_t k = binLo; k <= binHi; ++k)
  {
    double& smallest = blockMinima[k / kMinimumBlock];
    smallest = std::isnan(power[k]) ? -std::numeric_limits<double>::infinity() : std::min(smallest, power[k]);
  }
}

void ToneDetector::UpdateProminence(std::uint64_t upToBin) noexcept
{
  const std::uint64_t end = std::min(upToBin, binHi + 1);
  for (; nextProminenceBin < end; ++nextProminenceBin)
  {
    const float prominence = ProminenceDb(nextProminenceBin);
    if (prominence > peakProminenceDb) // strictly larger: the lowest bin wins a tie
    {
      peakProminenceDb = prominence;
      peakBin = nextProminenceBin;
    }
  }
}

bool ToneDetector::AllAbove(std::uint64_t first, std::uint64_t last, double x) const noexcept
{
  const std::uint64_t firstBlock = first / kMinimumBlock;
  const std::uint64_t lastBlock = last / kMinimumBlock;
  double smallest = blockMinima[firstBlock];
  for (std::uint64_t b = firstBlock + 1; b <= lastBlock; ++b)
    smallest = std::min(smallest, blockMinima[b]);
  return x < smallest;
}

// The neighbours of bin k are the bins at distances guardBins + 1 to neighbourBins on either side that lie
// in the analysed range: two runs of adjacent bins. The median is the value at position count / 2 of them in
// ascending order.
//
// Only the frame's peak is ever read, and it matters only when its prominence reaches minProminenceDb: a
// frame whose peak falls short is not prominent, and its peak bin is then read by nothing that lasts (the
// run ends, and the smoothed pitch it sets is replaced unread when the next run starts). So a bin that
// provably falls short is passed over without its median. With x = max(power[k], tiny) * candidateScale,
// its median stands above x when fewer than count / 2 + 1 neighbours are at most x; its power ratio is then
// below candidateRatio, 0.0043 dB short of the threshold, which the rounding of the ratio and of its
// logarithm cannot make up. A bin that does reach the threshold always passes, so the peak is exactly the
// one all the medians would give whenever it counts. The count needs no ordering; the few bins that pass
// it get the exact median by selection.
float ToneDetector::ProminenceDb(std::uint64_t k) const noexcept
{
  const std::uint64_t inner = config.guardBins + 1;
  const std::uint64_t outer = config.neighbourBins;
  // [leftFirst, leftLast] and [rightFirst, rightLast], written so that nothing wraps below zero.
  const std::uint64_t leftFirst = k >= binLo + outer ? k - outer : binLo;
  const std::uint64_t leftLast = k >= binLo + inner ? k - inner : binLo - 1;
  const std::uint64_t rightFirst = k + inner;
  const std::uint64_t rightLast = std::min(k + outer, binHi);
  const std::uint64_t leftCount = leftLast + 1 > leftFirst ? leftLast + 1 - leftFirst : 0;
  const std::uint64_t rightCount = rightLast + 1 > rightFirst ? rightLast + 1 - rightFirst : 0;
  const std::uint64_t count = leftCount + rightCount;
  if (count == 0) return kNoProminenceDb;

  const double p = std::max(power[k], kTinyPower);
  const double x = p * candidateScale;
  // max(power, tiny) <= x, the clamp the ratio below applies, in one comparison each.
  if (!(x >= kTinyPower)) return kNoProminenceDb;
  // More than this many neighbours above x put the median above it. Either side alone has more than that
  // many (away from the range's edges); for most bins every bin of the blocks that hold one side stands
  // above x, which a few blocks' minima show. Otherwise the neighbours are counted.
  const std::uint64_t allowedAbove = count - (count / 2 + 1);
  if ((leftCount > allowedAbove && AllAbove(leftFirst, leftLast, x)) ||
      (rightCount > allowedAbove && AllAbove(rightFirst, rightLast, x)))
    return kNoProminenceDb;
  const std::uint64_t leftAbove = CountAbove(&power[leftFirst], leftCount, x);
  if (leftAbove > allowedAbove || leftAbove + CountAbove(&power[rightFirst], rightCount, x) > allowedAbove)
    return kNoProminenceDb;

  std::array<double, kMaxNeighbours> neighbours{};
  std::copy_n(power.begin() + static_cast<std::ptrdiff_t>(leftFirst), leftCount, neighbours.begin());
  std::copy_n(power.begin() + static_cast<std::ptrdiff_t>(rightFirst), rightCount,
              neighbours.begin() + static_cast<std::ptrdiff_t>(leftCount));
  return RatioDb(power[k], NthSmallest(neighbours.data(), count, count / 2));
}

void ToneDetector::DecideFrame() noexcept
{
  UpdateProminence(binHi + 1);
  const std::uint64_t kp = peakBin;
  const float peakDb = peakProminenceDb;
  const float overSmoothedDb = smoothedValid ? RatioDb(power[kp], smoothedPower[kp]) : 0.0f;
  const bool loud = frameRms >= config.minFrameRms;
  const bool prominent = peakDb >= config.minProminenceDb;
  const bool rising = overSmoothedDb >= config.minOverSmoothedDb;
  const bool isolated = !HasSubharmonic(kp) && !HasHarmonicSupport(kp);

  if (loud && prominent && isolated)
  {
    const float v = RefinePeak(kp);
    if (runLength == 0 || std::fabs(v - smoothedPitch) > config.maxPitchJump)
    {
      runLength = 1;
      smoothedPitch = v;
      onsetCount = rising ? 1 : 0;
      sumDelta = 0.0f;
      sumAbsDelta = 0.0f;
      toneDetected = false;
    }
    else
    {
      const float d = v - smoothedPitch;
      sumAbsDelta += std::fabs(d);
      sumDelta += d;
      ++runLength;
      smoothedPitch += d * config.pitchSmoothing;
      pitchHistory[runLength % kHistorySize] = v;
      if (runLength <= config.onsetFrames && rising) ++onsetCount;

      const bool strong = peakDb >= config.strongProminenceDb;
      const bool steady = sumAbsDelta <= config.steadiness * static_cast<float>(runLength);
      const bool glide = sumAbsDelta > 0.0f && std::fabs(sumDelta) / sumAbsDelta >= config.glideRatio;
      const std::uint64_t needed = strong                             ? config.strongPersistence
                                   : onsetCount >= config.onsetFrames ? config.growingPersistence
                                                                      : config.sustainedPersistence;
      toneDetected = runLength >= needed && (strong || steady || glide) && CheckPitchTrack(kp);
    }
  }
  else
  {
    runLength = 0;
    onsetCount = 0;
    sumDelta = 0.0f;
    sumAbsDelta = 0.0f;
    smoothedPitch = RefinePeak(kp);
    toneDetected = false;
  }

  // After the decision, so that a frame's over-smoothed level is measured against the frames before it.
  for (std::uint64_t k = binLo; k <= binHi; ++k)
    smoothedPower[k] += (power[k] - smoothedPower[k]) * static_cast<double>(config.binSmoothing);
  smoothedValid = true;
}

// A bin near half or a third of the peak with more than subharmonicRatio times its power means the peak is
// an overtone of a lower note.
bool ToneDetector::HasSubharmonic(std::uint64_t k) const noexcept
{
  const double threshold = static_cast<double>(config.subharmonicRatio) * std::max(power[k], kTinyPower);
  for (const float divisor : {2.0f, 3.0f})
  {
    const auto s =
        static_cast<std::uint64_t>(std::round(static_cast<float>(k) / divisor)); // halves away from 0
    if (s < binLo || s > binHi) continue;
    for (std::uint64_t r = 0; r <= config.toleranceBins; ++r)
    {
      const std::uint64_t left = s >= binLo + r ? s - r : s; // s - r >= binLo without wrapping below zero
      const std::uint64_t right = r >= binHi - s ? binHi : s + r;
      if (std::max(power[left], power[right]) > threshold) return true;
    }
  }
  return false;
}

float ToneDetector::RefinePeak(std::uint64_t k) const noexcept
{
  const auto unrefined = static_cast<float>(k);
  if (k <= binLo || k >= binHi) return unrefined;
  const double a = power[k - 1];
  const double b = power[k];
  const double c = power[k + 1];
  if (!(b >= a && b >= c && b > 0.0)) return unrefined;
  constexpr double kTinyLogArgument = 1e-300;
  const double la = std::log(std::max(a, kTinyLogArgument));
  const double lb = std::log(std::max(b, kTinyLogArgument));
  const double lc = std::log(std::max(c, kTinyLogArgument));
  const double den = la - 2.0 * lb + lc;
  if (!(den < 0.0)) return unrefined;
  // Vertex of the parabola through the three log powers.
  const double delta = 0.5 * (la - lc) / den;
  if (!std::isfinite(delta)) return unrefined;
  return static_cast<float>(static_cast<double>(k) + std::clamp(delta, -0.5, 0.5));
}

double ToneDetector::MaxPowerIn(std::uint64_t first, std::uint64_t last) const noexcept
{
  double largest = 0.0;
  for (std::uint64_t i = first; i <= last; ++i)
    largest = std::max(largest, power[i]);
  return largest;
}

double ToneDetector::MaxPowerNear(std::uint64_t k) const noexcept
{
  const std::uint64_t tolerance = config.toleranceBins;
  const std::uint64_t first = k > tolerance ? k - tolerance : 0; // max(k - tolerance, 0) without wrapping
  const std::uint64_t last = k >= binHi || tolerance >= binHi - k ? binHi : k + tolerance;
  return MaxPowerIn(first, last);
}

bool ToneDetector::HasHarmonicSupport(std::uint64_t k) const noexcept
{
  const double fundamental = MaxPowerNear(k);
  if (!(fundamental > 0.0)) return false;
  std::uint64_t examined = 0;
  std::uint64_t supporting = 0;
  for (std::uint64_t h = 2; h - 1 <= config.harmonicsChecked && h * k <= binHi; ++h)
  {
    ++examined;
    if (RatioDb(MaxPowerNear(h * k), fundamental) > config.harmonicLevelDb) ++supporting;
  }
  return examined > 0 && supporting >= config.harmonicsNeeded;
}

bool ToneDetector::CheckPitchTrack(std::uint64_t k) const noexcept
{
  const float frequencyHz = static_cast<float>(k) * analysisRate / static_cast<float>(kFrameSize);
  if (frequencyHz < config.trackLowHz || frequencyHz >= config.trackHighHz) return true;
  const std::uint64_t n = std::min<std::uint64_t>(config.trackFrames, kHistorySize);
  if (runLength < n + 1) return false;

  std::array<float, kHistorySize> jitters;
  float lowestCents = 0.0f;
  float highestCents = 0.0f;
  float previousCents = 0.0f;
  for (std::uint64_t i = 0; i < n; ++i) // newest first
  {
    const float position = pitchHistory[(runLength - i) % kHistorySize];
    const float cents = 1200.0f * std::log2(std::max(position, 1.0f));
    lowestCents = i == 0 ? cents : std::min(lowestCents, cents);
    highestCents = i == 0 ? cents : std::max(highestCents, cents);
    if (i >= 1) jitters[i - 1] = std::fabs(cents - previousCents);
    previousCents = cents;
  }
  if (config.maxCentsRange > 0.0f && highestCents - lowestCents > config.maxCentsRange) return false;

  const bool steady = !(config.maxJitterCents > 0.0f && n > 1) ||
                      config.maxJitterCents >= NthSmallest(jitters.data(), n - 1, (n - 1) / 2);
  bool pure = true;
  if (config.maxOctaveDb < 0.0f && 2 * k + 2 <= binHi)
    pure = config.maxOctaveDb >= RatioDb(MaxPowerIn(2 * k - 2, 2 * k + 2), power[k]);
  return config.pitchTrackMode != 0 ? (steady || pure) : (steady && pure);
}

int ToneDecimationStages(double sampleRate) noexcept
{
  int stages = 0;
  for (; stages < kMaxToneDecimationStages && sampleRate > kToneAnalysisMaxRate; ++stages)
    sampleRate *= 0.5;
  return stages;
}

double ToneAnalysisRate(double sampleRate) noexcept
{
  return sampleRate / (1 << ToneDecimationStages(sampleRate));
}

ToneDetectorConfig ToneConfigForSlot(double sampleRate, int slot)
{
  ToneDetectorConfig config;
  config.sampleRate = static_cast<float>(sampleRate);
  config.phase = static_cast<std::uint64_t>(slot % 16) * (config.hop / 16);
  config.highHz = static_cast<float>(std::min<double>(config.highHz, 0.45 * ToneAnalysisRate(sampleRate)));
  config.lowHz = std::min(config.lowHz, 0.5f * config.highHz);
  return config;
}

} // namespace kestrovanmixer::dsp
