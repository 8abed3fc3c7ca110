// Pins what a group of eight produces, bit for bit: a meeting of four talkers with bleed between the
// microphones and room noise, a whistle on one idle microphone, Ride on, a Priority and a Weight, at
// 44.1, 48 and 96 kHz in blocks of 64, 100 and 512 frames. The bundle's every output sample is hashed
// through the VST3 interface; what its cores publish and show, which a host cannot see, is hashed from
// the same cores run in-process (the chain around them is exact unity at these settings, so their
// outputs must hash the same as the bundle's).
//
// The hashes are those this code gave when they were last written, in output_hashes.txt, one line per
// rate, block size and kind. Output samples are hashed as the single-precision samples a host plays:
// below that they differ in the last bits between systems, and on Windows between machines (its
// runtime computes pow, exp, log, sin and cos on the processor's x87 unit). After a deliberate change
// of behaviour, write them afresh from the present code, one test at a time:
//   KM_WRITE_OUTPUT_HASHES=1 ctest -R OutputHash -j1

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "dsp/AutomixCore.h"
#include "dsp/DisplayValues.h"
#include "dsp/FlushToZeroScope.h"
#include "dsp/GroupTable.h"
#include "tests/support/Signals.h"
#include "tests/support/Speech.h"
#include "tools/host/Host.h"

namespace
{

using namespace kestrovanmixer::dsp;
using testsupport::DbToLinear;
using testsupport::FramesOf;

constexpr int kMembers = 8;
constexpr int kTalkers = 4;

// Who sits where. Members 0 to 3 are the talkers' own microphones (3 a stereo one), 4 a stereo room
// pair, 5 to 7 idle microphones (7 stereo); every microphone hears every talker. Member 5 picks up a
// whistle. Member 0 has Ride on, 1 Priority, 2 a Weight.
struct Seat
{
  int channels;
  double bleedDb[kTalkers]; // channel 0; a second channel hears 3 dB less, 0.7 ms later
};
constexpr Seat kSeats[kMembers] = {{1, {0, -15, -19, -21}},   {1, {-14, 0, -16, -20}},
                                   {1, {-18, -13, 0, -17}},   {2, {-22, -19, -14, 0}},
                                   {2, {-19, -21, -20, -18}}, {1, {-24, -22, -26, -23}},
                                   {1, {-16, -18, -25, -21}}, {2, {-20, -23, -17, -19}}};
constexpr double kRideDb = 6.0;
constexpr double kWeightDb = 3.0;
constexpr int kWhistledMember = 5;

// Parameter IDs of the plug-in's table.
enum : Steinberg::Vst::ParamID
{
  kWeight = 3,
  kPriority = 4,
  kRide = 5,
};

// The talkers' lines in order, synthesised by the build (tests/host/CMakeLists.txt); the last one
// starts while the one before is still going on.
constexpr const char* kLines[kTalkers] = {"hash-0", "hash-1", "hash-2", "hash-3"};
constexpr double kLeadInSeconds = 0.4;
constexpr double kPauseSeconds = 0.5;
constexpr double kOverlapAfterSeconds = 0.6;
constexpr double kTailSeconds = 0.5;
constexpr double kSpeechPeakDb = -6.0;
constexpr double kRoomNoiseDb = -62.0;
constexpr double kWhistleHz = 1000.0;
constexpr double kWhistleDb = -26.0; // peak
constexpr double kWhistleFromSeconds = 1.0;
constexpr double kWhistleToSeconds = 4.0;

struct Meeting
{
  // Per member, per channel, the microphone's samples; all of one length.
  std::vector<std::vector<std::vector<double>>> mics;
  size_t frames = 0;
};

std::vector<double> AtPeak(const std::vector<float>& speech, double peakDb)
{
  float peak = 0.0f;
  for (float x : speech)
    peak = std::max(peak, std::fabs(x));
  const double scale = DbToLinear(peakDb) / peak;
  std::vector<double> scaled(speech.size());
  std::transform(speech.begin(), speech.end(), scaled.begin(), [scale](float x) { return scale * x; });
  return scaled;
}

void AddDelayed(std::vector<double>& mic, const std::vector<double>& talker, double gainDb, size_t delay)
{
  const double gain = DbToLinear(gainDb);
  for (size_t i = 0; i < talker.size() && i + delay < mic.size(); ++i)
    mic[i + delay] += gain * talker[i];
}

Meeting BuildMeeting(double rate)
{
  std::vector<std::vector<double>> talkers(kTalkers);
  size_t at = FramesOf(kLeadInSeconds, rate);
  size_t previousStart = 0;
  for (int t = 0; t < kTalkers; ++t)
  {
    const std::vector<double> line = AtPeak(testsupport::ReadSpeech(kLines[t], rate), kSpeechPeakDb);
    if (t == kTalkers - 1) at = previousStart + FramesOf(kOverlapAfterSeconds, rate);
    talkers[t].assign(at, 0.0);
    talkers[t].insert(talkers[t].end(), line.begin(), line.end());
    previousStart = at;
    at += line.size() + FramesOf(kPauseSeconds, rate);
  }
  Meeting meeting;
  for (const auto& talker : talkers)
    meeting.frames = std::max(meeting.frames, talker.size());
  meeting.frames += FramesOf(kTailSeconds, rate);

  const size_t secondChannelDelay = FramesOf(0.0007, rate);
  for (int m = 0; m < kMembers; ++m)
  {
    auto& mic = meeting.mics.emplace_back();
    for (int c = 0; c < kSeats[m].channels; ++c)
    {
      auto& channel = mic.emplace_back(
          testsupport::WhiteNoise(meeting.frames, kRoomNoiseDb, static_cast<uint32_t>(100 + 10 * m + c)));
      for (int t = 0; t < kTalkers; ++t)
      {
        // Bleed arrives 1 to 5 ms late; a talker's own microphone hears it at once.
        const double bleedDb = kSeats[m].bleedDb[t];
        const size_t delay = bleedDb == 0.0 ? 0 : FramesOf(0.001 * (1 + (m + 2 * t) % 5), rate);
        AddDelayed(channel, talkers[t], bleedDb - 3.0 * c, delay + secondChannelDelay * c);
      }
    }
  }
  std::vector<double>& whistled = meeting.mics[kWhistledMember][0];
  const double amplitude = DbToLinear(kWhistleDb);
  for (size_t i = FramesOf(kWhistleFromSeconds, rate); i < FramesOf(kWhistleToSeconds, rate); ++i)
    whistled[i] += amplitude * std::sin(2.0 * 3.141592653589793 * kWhistleHz * static_cast<double>(i) / rate);
  return meeting;
}

// Built once per rate and process.
const Meeting& MeetingAt(double rate)
{
  static std::map<double, Meeting> built;
  auto found = built.find(rate);
  if (found == built.end()) found = built.emplace(rate, BuildMeeting(rate)).first;
  return found->second;
}

// 64-bit FNV-1a over the bit patterns of the values added, in order.
class Hash
{
public:
  template <typename... T>
  void Add(T... values)
  {
    (AddOne(values), ...);
  }
  std::string Hex() const
  {
    std::ostringstream text;
    text << std::hex << state;
    return text.str();
  }

private:
  template <typename T>
  void AddOne(T value)
  {
    const auto bytes = std::bit_cast<std::array<unsigned char, sizeof(T)>>(value);
    for (unsigned char byte : bytes)
      state = (state ^ byte) * 0x100000001b3ull;
  }

  uint64_t state = 0xcbf29ce484222325ull;
};

// Every member's output, member by member, channel by channel, in single precision.
std::string HashOfOutputs(const std::vector<std::vector<std::vector<double>>>& outputs)
{
  Hash hash;
  for (const auto& member : outputs)
    for (const auto& channel : member)
      for (double x : channel)
        hash.Add(static_cast<float>(x));
  return hash.Hex();
}

// Compares a hash with its line in the file, or writes it there when asked to.
void ExpectHash(double rate, int block, const std::string& kind, const std::string& hash)
{
  std::ostringstream keyText;
  keyText << static_cast<long>(rate) << ' ' << block << ' ' << kind;
  const std::string key = keyText.str();
  std::vector<std::string> lines;
  {
    std::ifstream file(KM_OUTPUT_HASHES);
    for (std::string line; std::getline(file, line);)
      if (!line.empty()) lines.push_back(line.back() == '\r' ? line.substr(0, line.size() - 1) : line);
  }
  const auto found = std::find_if(lines.begin(), lines.end(),
                                  [&](const std::string& line) { return line.rfind(key + ' ', 0) == 0; });
  const char* write = std::getenv("KM_WRITE_OUTPUT_HASHES");
  if (write != nullptr && std::string(write) == "1")
  {
    if (found != lines.end())
      *found = key + ' ' + hash;
    else
      lines.push_back(key + ' ' + hash);
    std::sort(lines.begin(), lines.end());
    std::ofstream file(KM_OUTPUT_HASHES, std::ios::binary | std::ios::trunc); // the same line ends everywhere
    for (const std::string& line : lines)
      file << line << '\n';
    ASSERT_TRUE(file.good()) << "could not write " << KM_OUTPUT_HASHES;
    return;
  }
  ASSERT_NE(found, lines.end()) << "no hash for \"" << key << "\" in " << KM_OUTPUT_HASHES;
  EXPECT_EQ(key + ' ' + hash, *found);
}

using RateAndBlock = std::tuple<double, int>;

class OutputHash : public testing::TestWithParam<RateAndBlock>
{
protected:
  double Rate() const { return std::get<0>(GetParam()); }
  int Block() const { return std::get<1>(GetParam()); }

  // Storage for every member's output, shaped like the meeting's.
  static std::vector<std::vector<std::vector<double>>> OutputsFor(const Meeting& meeting)
  {
    std::vector<std::vector<std::vector<double>>> outputs;
    for (const auto& mic : meeting.mics)
      outputs.emplace_back(mic.size(), std::vector<double>(meeting.frames, 0.0));
    return outputs;
  }

  // Calls process(member, start, frames) for each block of the run, the members in turn within a block,
  // as one engine thread of a host does.
  template <typename Process>
  void RoundRobin(const Meeting& meeting, Process process) const
  {
    for (size_t start = 0; start < meeting.frames; start += static_cast<size_t>(Block()))
    {
      const int frames = static_cast<int>(std::min(meeting.frames - start, static_cast<size_t>(Block())));
      for (int m = 0; m < kMembers; ++m)
        process(m, start, frames);
    }
  }
};

TEST_P(OutputHash, TheBundleKeepsEveryOutputSample)
{
  const Meeting& meeting = MeetingAt(Rate());
  std::string error;
  auto host = kmhost::Host::Load(kmhost::BuiltBundlePath(), error);
  ASSERT_TRUE(host) << error;
  std::vector<std::unique_ptr<kmhost::Instance>> instances;
  for (int m = 0; m < kMembers; ++m)
  {
    auto& instance = instances.emplace_back(host->CreateInstance(error));
    ASSERT_TRUE(instance) << error;
    const auto set = [&](Steinberg::Vst::ParamID id, double plain)
    {
      ASSERT_EQ(instance->SetParamNormalized(id, *instance->PlainToNormalized(id, plain)),
                Steinberg::kResultOk);
    };
    if (m == 0) set(kRide, kRideDb);
    if (m == 1) set(kPriority, 1.0);
    if (m == 2) set(kWeight, kWeightDb);
    ASSERT_EQ(instance->Start(kSeats[m].channels, Rate(), Block(), Steinberg::Vst::kSample64),
              Steinberg::kResultOk);
  }

  auto outputs = OutputsFor(meeting);
  RoundRobin(meeting,
             [&](int m, size_t start, int frames)
             {
               double* in[2];
               double* out[2];
               const int channels = kSeats[m].channels;
               for (int c = 0; c < channels; ++c)
               {
                 in[c] = const_cast<double*>(meeting.mics[m][c].data()) + start;
                 out[c] = outputs[m][c].data() + start;
               }
               ASSERT_EQ(instances[m]->Process(in, channels, out, channels, frames), Steinberg::kResultOk);
             });
  ExpectHash(Rate(), Block(), "outputs", HashOfOutputs(outputs));
}

// One member's core as the plug-in runs it, with what its editor would show.
struct CoreMember
{
  AutomixCore core;
  GroupView view;
  DisplayValues display;
};

// What a member publishes into its slot, what its editor shows and what its core decided last.
void AddValues(Hash& hash, const GroupTable& table, int slot, const CoreMember& member)
{
  MemberState published;
  uint32_t generation = 0;
  const bool read = table.ReadMemberState(slot, published, generation);
  hash.Add(read, generation);
  // The published block's fields in the order of its words: flags (the published bit always set, as a
  // written block has it), levels, requests, settings, gain.
  const MemberState& p = published;
  hash.Add(kFlagPublished | (p.active ? kFlagActive : 0u) | (p.priority ? kFlagPriority : 0u) |
           (p.speaking ? kFlagSpeaking : 0u) | (p.speakingFast ? kFlagSpeakingFast : 0u) |
           static_cast<uint32_t>(p.group) << kFlagGroupShift);
  hash.Add(p.levelDb, p.floorDb, p.referenceDb, p.weightDb, p.tonePresence, p.leadershipRequest, p.tick,
           p.projectKey, generation, p.range, p.settingsRevision, p.ride, p.target, p.gainDb);

  const DisplayValues& d = member.display;
  hash.Add(d.rideDb.load(), d.gainDb.load(), d.speechLevelDb.load(), d.autoFloorDb.load(), d.isLeader.load(),
           d.speechValid.load());

  const AutomixCore& core = member.core;
  const GroupShareResult& s = core.share;
  hash.Add(core.toneDetector.toneDetected, core.tonePresence, s.memberCount, s.anySpeakingFast,
           s.priorityTalker, s.quietFloors, s.loudest, s.leaderSlot, s.maxRequest, s.shareDb, s.releaseDb,
           s.range, s.ride, s.target, s.settingsRevision);
}

TEST_P(OutputHash, TheCoresKeepEveryOutputSampleAndEveryValueTheyPublishOrShow)
{
  const Meeting& meeting = MeetingAt(Rate());
  auto table = std::make_unique<GroupTable>();
  std::vector<std::unique_ptr<CoreMember>> members;
  for (int m = 0; m < kMembers; ++m)
  {
    auto& member = *members.emplace_back(std::make_unique<CoreMember>());
    ASSERT_EQ(table->ClaimSlot(), m);
    member.core.Configure(Rate(), m, AutomixConfig{});
    member.view.Attach(*table, member.core.periodSeconds, kLivenessWindowSeconds);
    // The plug-in's settings at its defaults but for the three set on the bundle's members; setting
    // Ride raised that member's revision to 1.
    AutomixSettings& settings = member.core.settings;
    if (m == 0)
    {
      settings.ride = static_cast<float>(kRideDb);
      settings.settingsRevision = 1;
    }
    if (m == 1) settings.priority = true;
    if (m == 2) settings.weightDb = static_cast<float>(kWeightDb);
  }

  auto outputs = OutputsFor(meeting);
  Hash values;
  // What the meeting is there to exercise, seen at least once.
  bool whistleFlagged = false, rideMoved = false, priorityTalked = false;
  std::vector<bool> led(kMembers, false);
  RoundRobin(meeting,
             [&](int m, size_t start, int frames)
             {
               double* out[2];
               const int channels = kSeats[m].channels;
               for (int c = 0; c < channels; ++c)
               {
                 out[c] = outputs[m][c].data() + start;
                 std::copy_n(meeting.mics[m][c].data() + start, frames, out[c]);
               }
               CoreMember& member = *members[m];
               {
                 const FlushToZeroScope flushToZero;
                 member.core.Process(out, out, channels, frames, member.view);
               }
               member.display.ShowCore(member.core, true, m);
               AddValues(values, *table, m, member);
               whistleFlagged |= m == kWhistledMember && member.core.toneDetector.toneDetected;
               rideMoved |= member.core.rideShownDb > 0.0f;
               priorityTalked |= member.core.share.priorityTalker;
               if (member.core.share.leaderSlot >= 0) led[member.core.share.leaderSlot] = true;
             });
  EXPECT_TRUE(whistleFlagged);
  EXPECT_TRUE(rideMoved);
  EXPECT_TRUE(priorityTalked);
  for (int talker = 0; talker < kTalkers; ++talker)
    EXPECT_TRUE(led[talker]) << "talker " << talker << " never led";
  ExpectHash(Rate(), Block(), "outputs", HashOfOutputs(outputs));
  ExpectHash(Rate(), Block(), "values", values.Hex());
}

std::string Name(const testing::TestParamInfo<RateAndBlock>& info)
{
  return std::to_string(static_cast<long>(std::get<0>(info.param))) + "Hz_" +
         std::to_string(std::get<1>(info.param)) + "Frames";
}

INSTANTIATE_TEST_SUITE_P(RatesAndBlocks, OutputHash,
                         testing::Combine(testing::Values(44100.0, 48000.0, 96000.0),
                                          testing::Values(64, 100, 512)),
                         Name);

} // namespace
