/*
 * Parses the channel configurations once, in the constructor, and by default passes audio straight
 * through; the parsed pairs back LegalIO and the per-direction channel maxima.
 */
#include "framework/iplug/IPlugProcessor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace iplug
{

IPlugProcessor::IPlugProcessor(const Config& config) : mLatency(config.latency)
{
  // "1-1 2-2": space-separated "inputs-outputs" pairs.
  const char* p = config.channelIOStr ? config.channelIOStr : "";
  // At most kMaxIOConfigs pairs are kept, and the first malformed pair stops parsing but keeps
  // those before it: "1-1 x" yields one pair.
  while (*p && mNIOConfigs < kMaxIOConfigs)
  {
    char* end = nullptr;
    const long nIn = std::strtol(p, &end, 10);
    if (end == p || *end != '-') break;
    p = end + 1;
    const long nOut = std::strtol(p, &end, 10);
    if (end == p) break;
    p = end;
    while (*p == ' ')
      ++p;
    mIOConfigs[mNIOConfigs++] = {static_cast<int>(nIn), static_cast<int>(nOut)};
    mMaxChannels[kInput] = std::max(mMaxChannels[kInput], static_cast<int>(nIn));
    mMaxChannels[kOutput] = std::max(mMaxChannels[kOutput], static_cast<int>(nOut));
  }
}

bool IPlugProcessor::LegalIO(int nIn, int nOut) const
{
  for (int i = 0; i < mNIOConfigs; ++i)
    if (mIOConfigs[i].nIn == nIn && mIOConfigs[i].nOut == nOut) return true;
  return false;
}

void IPlugProcessor::ProcessBlock(sample** inputs, sample** outputs, int nFrames)
{
  const int nIn = NChannelsConnected(kInput);
  const int nOut = NChannelsConnected(kOutput);
  for (int c = 0; c < nOut; ++c)
  {
    // Copies only when the buffers differ, since a host may process in place; outputs beyond the
    // connected inputs, or all of them when inputs is null, are zeroed.
    if (inputs && c < nIn && inputs[c] != outputs[c])
      std::memcpy(outputs[c], inputs[c], sizeof(sample) * static_cast<size_t>(nFrames));
    else if (!inputs || c >= nIn)
      std::memset(outputs[c], 0, sizeof(sample) * static_cast<size_t>(nFrames));
  }
}

} // namespace iplug
