#pragma once
// Real speech for scenario tests, made at test time: espeak-ng with a fixed voice, speed and text,
// resampled by sox. Both are deterministic, so every run hears the same signal.

#include <string>
#include <vector>

namespace scenario
{

struct Voice
{
  std::string name; // an espeak-ng voice with its variant, e.g. "en-gb+m3"
  int wordsPerMinute = 160;
};

// The utterance as mono samples at `sampleRate`, scaled to a peak of `peakDb` dBFS. Throws
// std::runtime_error when the tools are missing or produce nothing.
std::vector<double> Speak(const Voice& voice, const std::string& text, double sampleRate, double peakDb);

} // namespace scenario
