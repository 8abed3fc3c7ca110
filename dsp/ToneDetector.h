#pragma once

#include "dsp/HalfBandDecimator.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace kestrovanmixer::dsp
{

// What counts as a sustained pure tone. Frequencies in Hz, levels in dB, widths in bins, durations in
// frames. The defaults are the product's tuning; the meaning of each field is documented where it is used.
struct ToneDetectorConfig
{
  float sampleRate = 48000.0f;
  float lowHz = 80.0f;     // lower edge of the analysed band
  float highHz = 12000.0f; // upper edge of the analysed band
  std::uint64_t hop = 512; // samples from one frame to the next
  std::uint64_t phase = 0; // extra samples to wait before the first frame after a reset
  float minProminenceDb = 45.0f;
  float minOverSmoothedDb = 6.0f;
  float binSmoothing = 0.02f;
  float minFrameRms = 0.003f;
  std::uint64_t guardBins = 3;      // bins on each side of a bin that are not its neighbours
  std::uint64_t neighbourBins = 24; // outer distance of a bin's neighbourhood
  float subharmonicRatio = 2.0f;
  std::uint64_t toleranceBins = 2; // half-width of the search around a subharmonic or overtone bin
  float harmonicLevelDb = -30.0f;
  std::uint64_t harmonicsNeeded = 2;
  std::uint64_t harmonicsChecked = 4; // overtones 2 to harmonicsChecked + 1 times the peak bin
  float maxPitchJump = 3.0f;          // bins
  float pitchSmoothing = 0.5f;
  float steadiness = 0.05f; // bins of mean absolute move per run frame
  float glideRatio = 0.85f;
  std::uint64_t growingPersistence = 24;
  std::uint64_t onsetFrames = 8;
  std::uint64_t sustainedPersistence = 96;
  float strongProminenceDb = 65.0f;
  float trackLowHz = 250.0f;
  float trackHighHz = 1100.0f; // excluded
  std::uint64_t trackFrames = 16;
  float maxCentsRange = 0.0f;      // 0 or less: no limit
  float maxJitterCents = 0.5f;     // 0 or less: no test
  float maxOctaveDb = -40.0f;      // 0 or more: no test
  std::uint8_t pitchTrackMode = 1; // 1: steady pitch or pure tone suffices; 0: both are needed
  std::uint64_t strongPersistence = 8;
};

// Above this rate the detector halves the stream's rate before analysing it, up to three times: 88.2 and
// 96 kHz by two, 176.4 and 192 kHz by four, 352.8 and 384 kHz by eight. Its frames, bins and decisions are
// then those of 44.1 or 48 kHz for the same sound.
inline constexpr double kToneAnalysisMaxRate = 50000.0;
inline constexpr int kMaxToneDecimationStages = 3;

// How many times the detector halves a stream at sampleRate, and the rate it analyses then.
int ToneDecimationStages(double sampleRate) noexcept;
double ToneAnalysisRate(double sampleRate) noexcept;

// The detector's configuration for a core at sampleRate in group slot `slot`: the defaults, the upper
// edge kept below 0.45 times the analysed rate (and the lower edge below half of it), and the frame phase
// spread over the slots so that instances in one process do not all analyse a frame on the same sample.
ToneDetectorConfig ToneConfigForSlot(double sampleRate, int slot);

// Finds a sustained pure tone (feedback whistle, test tone, hum) in a mono stream.
//
// Above 50 kHz the stream is first brought down to half, a quarter or an eighth of its rate (see
// kToneAnalysisMaxRate), and everything below counts samples and bins of that analysed stream. It is cut into
// 2048-sample Hann-windowed frames every `hop` samples. For each analysed bin k the prominence is power[k]
// over the median power of its neighbours (guardBins < |d| <= neighbourBins):
//   prominenceDb[k] = 10 log10(power[k] / median(power[k +- d]))
// That work is spread over the samples of the hop, and only the frame's most prominent bin is kept. On the
// last sample of the hop that peak is tested (loud, prominent, no subharmonic, no overtones); consecutive
// passing frames whose peak stays within maxPitchJump bins form a run, and toneDetected is raised once the
// run is long, steady (or gliding, or very prominent) and, for peaks in the pitch-track band, its pitch is
// extremely stable or its octave empty.
//
// A plain record with every array fixed in size: nothing allocates after construction. Configure runs off the
// audio thread (it throws); everything else is noexcept and may run on the audio thread. Not shared between
// threads. The analysis steps are public so that a spectrum can be set into `power` and decided on directly.
struct ToneDetector
{
  static constexpr std::size_t kFrameSize = 2048;
  static constexpr std::size_t kBinCount = kFrameSize / 2 + 1; // bin k stands for k * analysisRate / 2048 Hz
  static constexpr std::uint64_t kMaxBin = 1023;               // the Nyquist bin 1024 is never analysed
  static constexpr std::size_t kHistorySize = 64;              // pitch positions kept for the pitch track
  static constexpr std::uint64_t kMaxNeighbourSpan = 64;       // neighbourBins - guardBins, two sides
  static constexpr std::size_t kMaxNeighbours = 2 * kMaxNeighbourSpan;
  static constexpr float kNoProminenceDb = -1000.0f; // a bin without neighbours, or no peak yet
  // The prominence work of a hop goes a share at a time, every this many samples.
  static constexpr std::uint64_t kProminenceBatch = 8;

  // Configures the defaults (48 kHz, phase 0); the first detector of the process builds the shared tables.
  // Not on the audio thread.
  ToneDetector();

  // Validates and adopts a configuration, then resets. Not on the audio thread. Throws std::invalid_argument
  // with the reason and changes nothing, except when the band proves too narrow for the neighbourhood: the
  // record and its band limits are stored by then, and the detector must not run until a configuration is
  // accepted.
  void Configure(const ToneDetectorConfig& newConfig);
  // Clears the sample stream and the decision state. Audio or setup thread.
  void Reset() noexcept;
  // Audio thread, wait-free: stores one sample, analyses a frame every hop, spreads the prominence work over
  // the hop (a share every kProminenceBatch samples) and decides on its last sample. Non-finite samples are
  // dropped without counting. Inline: most samples only go into the ring.
  void PushSample(float x) noexcept
  {
    if (!std::isfinite(x)) return;
    if (decimationStages > 0 && !Decimate(x)) return;
    ring[writePos] = x;
    writePos = (writePos + 1) % kFrameSize;
    if (filled < kFrameSize) ++filled;
    ++hopCounter;
    if (filled == kFrameSize)
    {
      if (phaseDelay > 0)
        --phaseDelay;
      else if (hopCounter >= config.hop)
      {
        hopCounter = 0;
        AnalyseFrame();
      }
    }
    if (!frameReady) return;
    if (hopRemaining > 1)
    {
      if (hopRemaining % kProminenceBatch == 0) ContinueProminence();
      --hopRemaining;
      return;
    }
    FinishFrame();
  }

  // Steps of PushSample, public so that a frame's spectrum can be set and analysed directly.
  void AnalyseFrame() noexcept;
  // Starts the search for the most prominent bin of a frame from binLo.
  void StartProminence() noexcept;
  // Goes on with the prominences of the bins from nextProminenceBin up to (not including) upToBin.
  void UpdateProminence(std::uint64_t upToBin) noexcept;
  void DecideFrame() noexcept;
  float RefinePeak(std::uint64_t k) const noexcept;
  double MaxPowerNear(std::uint64_t k) const noexcept;
  bool HasHarmonicSupport(std::uint64_t k) const noexcept;
  bool CheckPitchTrack(std::uint64_t k) const noexcept;

  ToneDetectorConfig config;

  // The halvings of config.sampleRate before analysis, and the rate analysed (bin k stands for
  // k * analysisRate / 2048 Hz).
  int decimationStages = 0;
  float analysisRate = 48000.0f;
  std::array<HalfBandDecimator, kMaxToneDecimationStages> decimators;

  // Sample stream, at the analysed rate.
  std::array<float, kFrameSize> ring{};
  std::uint64_t writePos = 0; // next index to overwrite, so also the oldest sample
  std::uint64_t filled = 0;   // samples stored since the reset, up to kFrameSize
  std::uint64_t hopCounter = 0;
  std::uint64_t phaseDelay = 0;

  // Frame analysis. The window, the transform's tables and its work arrays are not the detector's own
  // (FrameFft); what lasts from a frame's analysis to its decision is its power spectrum.
  std::array<double, kBinCount> power{}; // only bins binLo to binHi are ever written
  std::array<double, kBinCount> smoothedPower{};
  std::uint64_t binLo = 0;
  std::uint64_t binHi = 0;
  std::uint64_t nextProminenceBin = 0;
  // The smallest power of each block of kMinimumBlock bins (of the analysed ones), for the prominence test.
  static constexpr std::uint64_t kMinimumBlock = 8;
  std::array<double, (kBinCount + kMinimumBlock - 1) / kMinimumBlock> blockMinima{};
  // The most prominent of the bins done so far (the lowest of equals), and its prominence. Bins that cannot
  // reach minProminenceDb are passed over: when no bin can, the peak stays at binLo with kNoProminenceDb.
  std::uint64_t peakBin = 0;
  float peakProminenceDb = kNoProminenceDb;
  float frameRms = 0.0f;
  bool frameReady = false;
  std::uint64_t hopRemaining = 0;

  // Pitch run of the decision.
  std::uint64_t runLength = 0;
  float smoothedPitch = 0.0f;
  float sumDelta = 0.0f;
  float sumAbsDelta = 0.0f;
  std::array<float, kHistorySize> pitchHistory{};
  std::uint64_t onsetCount = 0;
  bool smoothedValid = false;

  // Output, written once per frame.
  bool toneDetected = false;

private:
  // Takes x through the decimators: true with the next analysed sample in x, on every 2^stages-th call.
  bool Decimate(float& x) noexcept;
  // The share of the prominence work due at this point of the hop.
  void ContinueProminence() noexcept;
  // The hop's last sample: the decision.
  void FinishFrame() noexcept;
  // Largest of 0 and power[first..last]; 0 for an empty span. last must not exceed kMaxBin.
  double MaxPowerIn(std::uint64_t first, std::uint64_t last) const noexcept;
  bool HasSubharmonic(std::uint64_t k) const noexcept;
  // The prominence of bin k, or kNoProminenceDb when it has no neighbours or cannot reach minProminenceDb.
  float ProminenceDb(std::uint64_t k) const noexcept;
  // Whether the analysed bins first to last (not empty) all stand above x, from the minima of the blocks
  // that hold them: false when a block holds a smaller bin, also one outside that span.
  bool AllAbove(std::uint64_t first, std::uint64_t last, double x) const noexcept;

  // 1 / candidateRatio, where candidateRatio is slightly less than the power ratio of minProminenceDb: a bin
  // whose power is below candidateRatio times the median of its neighbours cannot reach it. Infinite when
  // minProminenceDb is not finite, so that every bin gets its median.
  double candidateScale = 0.0;
};

} // namespace kestrovanmixer::dsp
