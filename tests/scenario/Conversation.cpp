#include "tests/scenario/Conversation.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "tests/support/Signals.h"
#include "tests/support/Speech.h"

namespace scenario
{
namespace
{

// The turns in order, with their talkers. The build synthesises each turn's speech in its talker's
// voice (tests/scenario/CMakeLists.txt), so the run is the same every time.
struct Line
{
  int talker;
  const char* speech;
};
const Line kLines[] = {{0, "turn-1"}, {1, "turn-2"}, {2, "turn-3"}, {0, "turn-4"}};

// How much of talker j microphone m picks up (dB) and how late (ms): a table at arm's length.
constexpr double kBleedDb[kTalkers][kTalkers] = {{0, -14, -18}, {-15, 0, -13}, {-19, -16, 0}};
constexpr double kBleedDelayMs[kTalkers][kTalkers] = {{0, 3, 4}, {3, 0, 2}, {4, 2, 0}};
constexpr double kRoomNoiseDb = -65.0;
constexpr double kSpeechPeakDb = -6.0;
constexpr double kLeadInSeconds = 0.5;
constexpr double kPauseSeconds = 0.6; // between turns: longer than the 0.25 s of the silence rule
constexpr double kOverlapAfter = 0.4; // the last turn starts this long after the one before
constexpr double kTailSeconds = 0.4;

// The speech scaled to a peak of peakDb dBFS.
std::vector<double> AtPeak(const std::vector<float>& speech, double peakDb)
{
  double peak = 0.0;
  for (float x : speech)
    peak = std::max(peak, std::fabs(double{x}));
  if (!(peak > 0.0)) throw std::runtime_error("silent speech");
  const double scale = std::pow(10.0, peakDb / 20.0) / peak;
  std::vector<double> scaled(speech.size());
  for (size_t i = 0; i < speech.size(); ++i)
    scaled[i] = scale * speech[i];
  return scaled;
}

// The first and one past the last millisecond of `speech` whose RMS exceeds -30 dBFS: within some
// 10 dB of the speech's RMS, where a listener hears a word.
std::pair<size_t, size_t> SpeechSpan(const std::vector<double>& speech, double sampleRate)
{
  const size_t ms = testsupport::FramesOf(0.001, sampleRate);
  const double threshold = std::pow(10.0, -30.0 / 10.0) * static_cast<double>(ms);
  size_t first = speech.size(), last = 0;
  for (size_t start = 0; start + ms <= speech.size(); start += ms)
  {
    double energy = 0.0;
    for (size_t i = start; i < start + ms; ++i)
      energy += speech[i] * speech[i];
    if (energy <= threshold) continue;
    first = std::min(first, start);
    last = start + ms;
  }
  if (first >= last) throw std::runtime_error("an utterance without speech");
  return {first, last};
}

Conversation Build(double sampleRate)
{
  Conversation c;
  c.sampleRate = sampleRate;
  std::vector<std::vector<double>> clean(kTalkers);
  size_t next = testsupport::FramesOf(kLeadInSeconds, sampleRate);
  for (size_t l = 0; l < std::size(kLines); ++l)
  {
    const Line& line = kLines[l];
    const std::vector<double> speech =
        AtPeak(testsupport::ReadSpeech(line.speech, sampleRate), kSpeechPeakDb);
    const auto [first, last] = SpeechSpan(speech, sampleRate);
    // Each turn after the pause following the one before; the last one overlaps it.
    size_t onset = next;
    if (l == std::size(kLines) - 1)
      onset = c.turns.back().onset + testsupport::FramesOf(kOverlapAfter, sampleRate);
    const size_t placeAt = onset - first;
    std::vector<double>& track = clean[static_cast<size_t>(line.talker)];
    track.resize(std::max(track.size(), placeAt + speech.size()), 0.0);
    for (size_t i = 0; i < speech.size(); ++i)
      track[placeAt + i] += speech[i];
    c.turns.push_back({line.talker, onset, placeAt + last});
    next = placeAt + last + testsupport::FramesOf(kPauseSeconds, sampleRate);
  }
  size_t frames = 0;
  for (const Utterance& turn : c.turns)
    frames = std::max(frames, turn.end);
  frames += testsupport::FramesOf(kTailSeconds, sampleRate);

  for (int m = 0; m < kTalkers; ++m)
  {
    std::vector<double> mic = testsupport::WhiteNoise(frames, kRoomNoiseDb, 100 + static_cast<uint32_t>(m));
    for (int t = 0; t < kTalkers; ++t)
    {
      const std::vector<double>& talker = clean[static_cast<size_t>(t)];
      const double gain = testsupport::DbToLinear(kBleedDb[m][t]);
      const size_t delay = testsupport::FramesOf(kBleedDelayMs[m][t] * 0.001, sampleRate);
      for (size_t i = 0; i < talker.size() && i + delay < frames; ++i)
        mic[i + delay] += gain * talker[i];
    }
    c.mics.push_back(std::move(mic));
  }
  return c;
}

} // namespace

const Conversation& MeetingAt(double sampleRate)
{
  static std::mutex mutex;
  static std::map<double, Conversation> built;
  std::lock_guard<std::mutex> lock(mutex);
  auto found = built.find(sampleRate);
  if (found == built.end()) found = built.emplace(sampleRate, Build(sampleRate)).first;
  return found->second;
}

std::vector<std::vector<double>> ProcessGroup(kmhost::Host& host, const Conversation& conversation,
                                              int blockSize)
{
  std::vector<std::unique_ptr<kmhost::Instance>> instances;
  for (int m = 0; m < kTalkers; ++m)
  {
    std::string error;
    instances.push_back(host.CreateInstance(error));
    if (!instances.back()) throw std::runtime_error(error);
    if (instances.back()->Start(1, conversation.sampleRate, blockSize, Steinberg::Vst::kSample64) !=
        Steinberg::kResultOk)
      throw std::runtime_error("an instance does not start");
  }
  std::vector<std::vector<double>> outputs(kTalkers);
  const size_t frames = conversation.mics.front().size();
  for (auto& out : outputs)
    out.assign(frames, 0.0);
  for (size_t start = 0; start < frames; start += static_cast<size_t>(blockSize))
  {
    const int n = static_cast<int>(std::min(frames - start, static_cast<size_t>(blockSize)));
    for (size_t m = 0; m < kTalkers; ++m)
    {
      double* in[] = {const_cast<double*>(conversation.mics[m].data()) + start};
      double* out[] = {outputs[m].data() + start};
      if (instances[m]->Process(in, 1, out, 1, n) != Steinberg::kResultOk)
        throw std::runtime_error("a process call failed");
    }
  }
  return outputs;
}

} // namespace scenario
