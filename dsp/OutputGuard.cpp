/*
 * Replaces a processed block that went NaN or beyond single-precision range with that block's
 * saved input, or with silence when nothing was saved. Resize sizes the room on the host thread.
 * On the audio thread, Capture runs before processing and RestoreIfNonFinite runs after it, with
 * the same frame count.
 */
#include "dsp/OutputGuard.h"

#include <algorithm>
#include <cstddef>

namespace kestrovanmixer::dsp
{

void OutputGuard::Resize(int channels, int blockSize)
{
  channels = std::max(0, channels);
  const int frames = std::max(1, blockSize);
  if (channels == capacityChannels && frames == capacityFrames) return;
  // The room first: when it cannot be had, the capacity still describes the buffer that is there.
  std::vector<double> room(static_cast<std::size_t>(channels) * static_cast<std::size_t>(frames), 0.0);
  buffer.swap(room);
  capacityChannels = channels;
  capacityFrames = frames;
  // Any earlier capture is dropped, so Restore gives silence until the next Capture.
  capturedChannels = capturedFrames = 0;
}

void OutputGuard::Capture(const double* const* inputs, int nIn, int nFrames) noexcept
{
  capturedChannels = 0;
  capturedFrames = nFrames;
  // Returning here leaves capturedChannels at 0, so a later Restore writes silence.
  if (!enabled || nFrames > capacityFrames || inputs == nullptr) return;
  capturedChannels = std::clamp(nIn, 0, capacityChannels);
  for (int c = 0; c < capturedChannels; ++c)
    std::copy_n(inputs[c], std::max(0, nFrames), buffer.begin() + std::ptrdiff_t{c} * capacityFrames);
}

void OutputGuard::Restore(double* const* outputs, int nOut, int nFrames) const noexcept
{
  const bool saved = capturedChannels > 0 && capturedFrames == nFrames;
  for (int c = 0; c < nOut; ++c)
  {
    double* out = outputs[c];
    if (!saved)
    {
      std::fill_n(out, std::max(0, nFrames), 0.0);
      continue;
    }
    // Outputs past the saved channels reuse channel 0, so one input and two outputs give both
    // outputs the same samples.
    const double* in = buffer.data() + std::ptrdiff_t{c < capturedChannels ? c : 0} * capacityFrames;
    for (int i = 0; i < nFrames; ++i)
      out[i] = IsInRange(in[i]) ? in[i] : 0.0;
  }
}

bool OutputGuard::RestoreIfNonFinite(double* const* outputs, int nOut, int nFrames) const noexcept
{
  if (!enabled) return false;
  for (int c = 0; c < nOut; ++c)
    for (int i = 0; i < nFrames; ++i)
      if (!IsInRange(outputs[c][i]))
      {
        Restore(outputs, nOut, nFrames);
        return true;
      }
  return false;
}

} // namespace kestrovanmixer::dsp
