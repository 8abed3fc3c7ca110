#pragma once

namespace kestrovanmixer::dsp
{

// Audio thread. Copies the connected inputs to the outputs (skipping a channel whose input and
// output are the same array); outputs beyond the inputs get a copy of output 0, or zeros when
// no input is connected (`inputs` null or nIn 0).
void CopyInputsToOutputs(const double* const* inputs, int nIn, double* const* outputs, int nOut,
                         int nFrames) noexcept;

} // namespace kestrovanmixer::dsp
