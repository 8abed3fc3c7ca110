/*
 * Keeps every channel in one contiguous block, one channel after another, with a pointer per
 * channel into it that forms the Sample* const* array a process call takes. Negative channel or
 * frame counts become zero. Copying is deleted because a copy's pointers would still point into
 * the source's block.
 */
#pragma once
// Planar sample storage with the channel-pointer array the VST3 process call takes.

#include <algorithm>
#include <vector>

namespace kmhost
{

template <typename Sample>
class AudioBuffers
{
public:
  AudioBuffers(int channels, int frames)
      : frameCount(std::max(frames, 0)),
        storage(static_cast<size_t>(std::max(channels, 0)) * static_cast<size_t>(frameCount)),
        pointers(static_cast<size_t>(std::max(channels, 0)))
  {
    for (size_t c = 0; c < pointers.size(); ++c)
      pointers[c] = storage.data() + c * static_cast<size_t>(frameCount);
  }
  AudioBuffers(const AudioBuffers&) = delete;
  AudioBuffers& operator=(const AudioBuffers&) = delete;

  Sample* const* Channels() { return pointers.data(); }
  Sample* Channel(int c) { return pointers[static_cast<size_t>(c)]; }
  int ChannelCount() const { return static_cast<int>(pointers.size()); }
  int Frames() const { return frameCount; }
  void Fill(Sample value) { std::fill(storage.begin(), storage.end(), value); }

private:
  int frameCount;
  std::vector<Sample> storage;
  std::vector<Sample*> pointers;
};

} // namespace kmhost
