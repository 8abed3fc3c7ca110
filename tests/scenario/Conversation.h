#pragma once
// A meeting of three talkers, each in front of a microphone that also picks up the other two a little
// later and 12 to 20 dB lower, with some room noise: one after another with pauses between turns, then
// two of them at once. Each microphone goes through its own instance of one group.

#include <cstddef>
#include <vector>

#include "tools/host/Host.h"

namespace scenario
{

inline constexpr int kTalkers = 3;

// One turn: its talker and where the speech lies in the run, in frames.
struct Utterance
{
  int talker = 0;
  size_t onset = 0; // the first millisecond of the talker's own signal above -30 dBFS
  size_t end = 0;   // just after the last such millisecond
};

struct Conversation
{
  double sampleRate = 48000.0;
  std::vector<std::vector<double>> mics; // one per talker, all of one length
  std::vector<Utterance> turns;          // in the order spoken; the last overlaps the one before
};

// Built once per sample rate and process.
const Conversation& MeetingAt(double sampleRate);

// Each microphone through its own started instance (group "A", defaults otherwise), the three taking
// turns block by block as one engine thread of a host would; the outputs, one per microphone.
std::vector<std::vector<double>> ProcessGroup(kmhost::Host& host, const Conversation& conversation,
                                              int blockSize);

} // namespace scenario
