// A group in a host that acts as Ardour 7.3 does with the editors closed, every thread running as it
// would there: each member processed on a thread of its own at the pace of its audio; the host's control
// changing members' settings on those threads, at times while a process call runs; each member's own
// 20 ms timer taking the group's newer settings over and telling the host through the output changes of
// its next process call, which never go back; and the host's user-interface thread reading members'
// parameters at random moments, which hands Ardour's copy back to a member whose copy changed. Edits
// come at random moments on random members, some close enough that a member's own take-over and its
// host's change on it meet. Half a second after the last edit the group must be in step: in every
// member what the host shows (Ardour's copy, read as Ardour reads it) is what the parameter holds, all
// members hold the same values, and the quiet ones apply that Range. Otherwise the user is shown one
// value while the member applies another, or the members apply different ones, with nothing to tell.

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/RandomEditsFixture.h"

namespace
{

using Steinberg::Vst::ParamID;
using Clock = std::chrono::steady_clock;

// A change of the host's control, made on the member's audio thread before the process call of
// `block`; with `duringProcess` as if made while that call runs: the value reaches the call after, and
// Ardour's copy takes that call's output changes after it.
struct ControlEdit
{
  int64_t block;
  size_t setting;
  double value;
  double normalized;
  bool duringProcess;
};

// One member's audio thread: its blocks at the pace of their audio, the host's control changes due
// before each, and the gain each block applied.
struct Track
{
  static constexpr int kGains = 256;
  std::vector<double> in, out;
  std::mutex mutex;
  std::vector<ControlEdit> due;
  std::atomic<int64_t> processed{0};
  std::array<std::atomic<float>, kGains> gainDb{};
  std::thread thread;
};

class ArdourThreadsTest : public RandomEditsTest
{
protected:
  static constexpr int kMembers = 6;
  // Each round takes under a second: its edits, then the time the group has to settle in.
  static constexpr int kRounds = 22;
  // The group is in step within 0.5 s of the last edit: the check comes later, while the audio runs on.
  static constexpr double kSettleSeconds = 0.7;
  // A member's gain as the median of its last blocks' (128 ms).
  static constexpr int kGainBlocks = 24;
  static constexpr double kAppliedToleranceDb = 0.5;

  ArdourThreadsTest() { blockFrames = 256; }

  void TearDown() override { StopTracks(); }

  // A host of Ardour's kind: no run loop while the editors are closed.
  void LoadArdour()
  {
    members.clear();
    host.reset();
    kmhost::HostOptions options;
    options.runLoopOffer = kmhost::RunLoopOffer::kNowhere;
    std::string error;
    host = kmhost::Host::Load(kmhost::BuiltBundlePath(), error, options);
    ASSERT_TRUE(host) << error;
    for (int m = 0; m < kMembers; ++m)
      AddMember(0).instance->Handler().ActAsArdour();
  }

  // Each member on a thread of its own, block b at b block-lengths from now: room noise far below the
  // voice floor, so that every member is quiet and its gain rests at -Range.
  void StartTracks()
  {
    const double blockSeconds = blockFrames / kRate;
    start = Clock::now();
    for (size_t m = 0; m < members.size(); ++m)
    {
      Track& track = tracks[m];
      track.in = testsupport::WhiteNoise(static_cast<size_t>(blockFrames) * 180, kRoomDb, 90 + m);
      track.out.assign(static_cast<size_t>(blockFrames), 0.0);
      track.due.reserve(64);
      track.thread = std::thread(
          [this, &track, &member = members[m], blockSeconds]
          {
            const size_t loop = track.in.size() / static_cast<size_t>(blockFrames);
            for (int64_t b = 0; !stop.load(std::memory_order_acquire); ++b)
            {
              std::this_thread::sleep_until(start + std::chrono::duration<double>(b * blockSeconds));
              {
                const std::lock_guard lock(track.mutex);
                auto edit = track.due.begin();
                for (; edit != track.due.end() && edit->block <= b; ++edit)
                  member.instance->Handler().ControlChanged(kSettings[edit->setting].id, edit->normalized,
                                                            edit->duringProcess);
                track.due.erase(track.due.begin(), edit);
              }
              double* input[] = {track.in.data() +
                                 static_cast<size_t>(b) % loop * static_cast<size_t>(blockFrames)};
              double* output[] = {track.out.data()};
              EXPECT_EQ(member.instance->Process(input, 1, output, 1, blockFrames), Steinberg::kResultOk);
              double inEnergy = 1e-300, outEnergy = 1e-300;
              for (int i = 0; i < blockFrames; ++i)
              {
                inEnergy += input[0][i] * input[0][i];
                outEnergy += output[0][i] * output[0][i];
              }
              track.gainDb[static_cast<size_t>(b) % Track::kGains].store(
                  static_cast<float>(10.0 * std::log10(outEnergy / inEnergy)), std::memory_order_relaxed);
              track.processed.store(b + 1, std::memory_order_release);
            }
          });
    }
  }
  void StopTracks()
  {
    stop.store(true, std::memory_order_release);
    for (Track& track : tracks)
      if (track.thread.joinable()) track.thread.join();
  }

  // The block every member has processed.
  int64_t ProcessedByAll() const
  {
    int64_t least = INT64_MAX;
    for (const Track& track : tracks)
      least = std::min(least, track.processed.load(std::memory_order_acquire));
    return least;
  }
  int64_t BlockNow() const
  {
    return static_cast<int64_t>(std::chrono::duration<double>(Clock::now() - start).count() * kRate /
                                blockFrames);
  }

  // Ardour's user-interface thread until `until` and until every member has processed `block`: at random
  // moments it reads every member's settings, as it does to show them.
  void ReadAtRandom(Clock::time_point until, int64_t block, std::mt19937& random)
  {
    while (Clock::now() < until || ProcessedByAll() < block)
    {
      std::this_thread::sleep_for(
          std::chrono::microseconds(std::uniform_int_distribution<int>(1000, 6000)(random)));
      for (const testsupport::HostMember& member : members)
        HostShows(member);
    }
  }

  static Values HostShows(const testsupport::HostMember& member)
  {
    return {member.Shown(kRange), member.Shown(kRide), member.Shown(kTarget)};
  }
  // The gain a member applies: the median of its last blocks'.
  double AppliedDb(size_t member) const
  {
    const Track& track = tracks[member];
    const int64_t last = track.processed.load(std::memory_order_acquire);
    std::vector<float> gains;
    for (int64_t b = last - kGainBlocks; b < last; ++b)
      gains.push_back(track.gainDb[static_cast<size_t>(b) % Track::kGains].load(std::memory_order_relaxed));
    std::nth_element(gains.begin(), gains.begin() + kGainBlocks / 2, gains.end());
    return gains[kGainBlocks / 2];
  }

  // A round's edits from `first` on: three to five on random members, each to a value its setting has not
  // had in the round, within a few hundred milliseconds. About half of them change the setting the edit
  // before changed, on another member, four to six blocks later: when that member's own take-over of the
  // edit before is reported, mostly as if made while that report's process call ran, so that in Ardour's
  // copy the two cross.
  std::vector<std::pair<size_t, ControlEdit>> PlanRound(int64_t first, const Values& from,
                                                        std::mt19937& random) const
  {
    RoundValues values(from);
    const auto pick = [&](int low, int high)
    { return std::uniform_int_distribution<int>(low, high)(random); };
    std::vector<std::pair<size_t, ControlEdit>> edits;
    const int count = pick(3, 5);
    size_t member = static_cast<size_t>(pick(0, kMembers - 1));
    size_t setting = static_cast<size_t>(pick(0, 2));
    int64_t block = first + pick(0, 3);
    for (int e = 0; e < count; ++e)
    {
      const bool meeting = e > 0 && pick(0, 1) == 0;
      if (e > 0)
      {
        member = (member + static_cast<size_t>(pick(1, kMembers - 1))) % kMembers;
        if (!meeting) setting = static_cast<size_t>(pick(0, 2));
        block += meeting ? pick(4, 6) : pick(0, 15);
      }
      const double value = values.Fresh(setting, random);
      const double normalized = *members[member].instance->PlainToNormalized(kSettings[setting].id, value);
      edits.push_back({member, {block, setting, value, normalized, pick(0, 3) < (meeting ? 3 : 1)}});
    }
    return edits;
  }

  Clock::time_point start;
  std::atomic<bool> stop{false};
  std::array<Track, kMembers> tracks;
};

// Rounds of edits in real time, each checked once the group has settled. Every member out of step is
// counted and told: what its host shows, what its parameter holds, and the Range it applies.
TEST_F(ArdourThreadsTest, EveryHostShowsWhatItsMemberAppliesOnceTheGroupSettles)
{
  LoadArdour();
  StartTracks();
  std::mt19937 random(11);
  // The group settles first, at its defaults.
  ReadAtRandom(Clock::now() + std::chrono::milliseconds(300), 0, random);

  int outOfStep = 0, apart = 0, misapplied = 0;
  std::vector<std::string> faults;
  for (int round = 0; round < kRounds; ++round)
  {
    const Values from = Held(members[0]);
    const auto edits = PlanRound(BlockNow() + 2, from, random);
    int64_t last = 0;
    for (const auto& [member, edit] : edits)
    {
      const std::lock_guard lock(tracks[member].mutex);
      tracks[member].due.push_back(edit);
      last = std::max(last, edit.block + (edit.duringProcess ? 2 : 1));
    }
    // Until the last edit has reached its member, then for the time the group has to settle in, and as
    // many blocks.
    ReadAtRandom(Clock::now(), last, random);
    ReadAtRandom(Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                    std::chrono::duration<double>(kSettleSeconds)),
                 last + static_cast<int64_t>(kSettleSeconds * kRate / blockFrames), random);

    std::ostringstream plan;
    for (const auto& [member, edit] : edits)
      plan << " " << member << ":" << kSettings[edit.setting].name << "=" << edit.value
           << (edit.duringProcess ? "*" : "") << "@" << edit.block - edits.front().second.block;
    std::vector<Values> held(members.size()), shows(members.size());
    for (size_t m = 0; m < members.size(); ++m)
    {
      held[m] = Held(members[m]);
      shows[m] = HostShows(members[m]);
    }
    // The group's values: what most members hold.
    const Values group = *std::max_element(
        held.begin(), held.end(),
        [&](const Values& a, const Values& b)
        {
          return std::count_if(held.begin(), held.end(), [&](const Values& v) { return Same(v, a); }) <
                 std::count_if(
                     held.begin(), held.end(), [&](const Values& v) { return Same(v, b); });
        });
    for (size_t m = 0; m < members.size(); ++m)
    {
      const double applied = -AppliedDb(m);
      const bool inStep = Same(shows[m], held[m]);
      const bool withGroup = Same(held[m], group);
      const bool applies = std::fabs(applied - held[m][0]) <= kAppliedToleranceDb;
      outOfStep += !inStep;
      apart += !withGroup;
      misapplied += !applies;
      if (inStep && withGroup && applies) continue;
      std::ostringstream fault;
      fault << "round " << round << " (edits member:setting=value[* while a call ran]@block" << plan.str()
            << "): member " << m << "'s host shows " << Describe(shows[m]) << ", its parameter holds "
            << Describe(held[m]) << ", it applies Range " << applied << "; the group holds "
            << Describe(group);
      faults.push_back(fault.str());
    }
  }
  std::printf("%d rounds of %d members: %d members' hosts out of step, %d apart from the group, %d applying "
              "another Range\n",
              kRounds, kMembers, outOfStep, apart, misapplied);
  EXPECT_EQ(outOfStep, 0);
  EXPECT_EQ(apart, 0);
  EXPECT_EQ(misapplied, 0);
  for (const std::string& fault : faults)
    ADD_FAILURE() << fault;
}

} // namespace
