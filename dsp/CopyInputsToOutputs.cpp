/*
 * Passes audio through: connected inputs go to the matching outputs, and any outputs beyond them
 * repeat output 0 or are zeroed.
 */
#include "dsp/CopyInputsToOutputs.h"

#include <algorithm>

namespace kestrovanmixer::dsp
{

void CopyInputsToOutputs(const double* const* inputs, int nIn, double* const* outputs, int nOut,
                         int nFrames) noexcept
{
  if (nFrames <= 0 || nOut <= 0 || outputs == nullptr) return;
  // Only min(nIn, nOut) channels are copied, so extra inputs are ignored and a negative nIn counts
  // as none.
  const int n = inputs != nullptr ? std::clamp(nIn, 0, nOut) : 0;
  for (int c = 0; c < n; ++c)
    if (inputs[c] != outputs[c]) std::copy_n(inputs[c], nFrames, outputs[c]);
  for (int c = n; c < nOut; ++c)
  {
    if (n > 0)
      std::copy_n(outputs[0], nFrames, outputs[c]);
    else
      std::fill_n(outputs[c], nFrames, 0.0);
  }
}

} // namespace kestrovanmixer::dsp
