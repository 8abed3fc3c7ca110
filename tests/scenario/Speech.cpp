#include "tests/scenario/Speech.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace scenario
{

std::vector<double> Speak(const Voice& voice, const std::string& text, double sampleRate, double peakDb)
{
  // Voice and text are the tests' own constants; single quotes keep the shell from reading them.
  // sox: no dither (-D), raw 32-bit float in the machine's byte order to the pipe.
  const std::string command = std::string(KM_ESPEAK_NG) + " -v '" + voice.name + "' -s " +
                              std::to_string(voice.wordsPerMinute) + " --stdout '" + text + "' | " + KM_SOX +
                              " -D -t wav - -t raw -r " + std::to_string(static_cast<int>(sampleRate)) +
                              " -e floating-point -b 32 -c 1 - 2>/dev/null";
  const std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) throw std::runtime_error("cannot run: " + command);
  std::vector<double> samples;
  float chunk[4096];
  size_t read = 0;
  while ((read = std::fread(chunk, sizeof(float), std::size(chunk), pipe.get())) > 0)
    samples.insert(samples.end(), chunk, chunk + read);
  double peak = 0.0;
  for (double x : samples)
    peak = std::max(peak, std::fabs(x));
  if (samples.empty() || !(peak > 0.0)) throw std::runtime_error("no speech from: " + command);
  const double scale = std::pow(10.0, peakDb / 20.0) / peak;
  for (double& x : samples)
    x *= scale;
  return samples;
}

} // namespace scenario
