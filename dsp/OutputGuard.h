#pragma once

#include <cstdint>
#include <vector>

namespace kestrovanmixer::dsp
{

// Keeps non-finite output from the host: saves each block's raw input and, when an output
// sample is NaN or beyond the single-precision range, puts the saved input (its non-finite
// samples as 0) in place of the output, or silence when the block could not be saved.
struct OutputGuard
{
  // The largest single-precision value: anything beyond it (or a NaN) trips the guard.
  static constexpr double kLargestSample = 3.4028234663852886e38;

  bool enabled = true;
  std::vector<double> buffer; // channel c at c * capacityFrames
  int32_t capacityFrames = 0;
  int32_t capacityChannels = 0;
  int32_t capturedChannels = 0;
  int32_t capturedFrames = 0;

  // Host thread, processing stopped (allocates): room for `channels` x max(1, blockSize). When the
  // room cannot be had it throws and keeps the buffer and capacity it had.
  void Resize(int channels, int blockSize);

  // Audio thread. Saves nothing when disabled or when the block is longer than the room.
  void Capture(const double* const* inputs, int nIn, int nFrames) noexcept;
  void Restore(double* const* outputs, int nOut, int nFrames) const noexcept;
  // Audio thread: when enabled and some output sample is out of range, restores the block and
  // returns true (the caller then resets the core).
  bool RestoreIfNonFinite(double* const* outputs, int nOut, int nFrames) const noexcept;

  static bool IsInRange(double x) noexcept { return x >= -kLargestSample && x <= kLargestSample; }
};

} // namespace kestrovanmixer::dsp
