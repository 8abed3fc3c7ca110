#pragma once
// Several instances of the built bundle in one process, forming groups through the process-wide table.
// Each member processes mono 64-bit audio at 48 kHz in blocks that do not line up with the 1 ms
// control tick; the members run on threads of their own, in step, while the test's thread is the
// host's user-interface thread.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <stdexcept>
#include <vector>

#include "tests/host/BundleFixture.h"
#include "tests/support/HostMember.h"
#include "tests/support/Signals.h"
#include "tests/support/StepThreads.h"

// Equal talkers share by power; what one of them gets depends on how its noise happened to
// score, which over a few hundred milliseconds of talk differs by well under half a dB.
inline constexpr double kShareToleranceDb = 0.5;
// A member alone with its share at 0 dB, or one held at -Range: only the smoothing moves it.
inline constexpr double kSettledToleranceDb = 0.2;

class GroupBundleTest : public BundleTest
{
protected:
  static constexpr double kRate = 48000.0;
  static constexpr int kBlock = 64;
  // Room noise well below the default voice floor (-50 dB), and a talker well above it.
  static constexpr double kRoomDb = -70.0;
  static constexpr double kTalkDb = -20.0;
  // The share of each of n members with equal scores: -10 log10(n).
  static constexpr double kHalfShareDb = -3.0103;

  // A started member in group 0..3 ("A" to "D").
  testsupport::HostMember& AddMember(int group, const kmhost::ReaperPlacement& reaper = {})
  {
    testsupport::HostMember& member = members.emplace_back();
    member.instance = NewInstance(reaper);
    if (!member.instance) throw std::runtime_error("no instance");
    member.Set(kGroup, group);
    EXPECT_EQ(member.instance->Start(1, kRate, blockFrames, Steinberg::Vst::kSample64), Steinberg::kResultOk);
    return member;
  }

  // A run of `seconds`: room noise throughout, and a talker (louder noise) from `from` to `to`
  // seconds. Talk starts after a quiet lead-in, so that the member's noise floor has found the room.
  static void Talk(testsupport::HostMember& member, double seconds, double from, double to, uint32_t seed)
  {
    const size_t frames = testsupport::FramesOf(seconds, kRate);
    member.in = testsupport::WhiteNoise(frames, kRoomDb, seed);
    member.out.assign(frames, 0.0);
    const size_t begin = std::min(frames, testsupport::FramesOf(from, kRate));
    const size_t end = std::min(frames, testsupport::FramesOf(to, kRate));
    testsupport::Place(member.in, begin, testsupport::WhiteNoise(end - begin, kTalkDb, seed + 1000));
  }

  // Every member processes its run in step with the others, each on its own thread. `plan(member,
  // block)` gives the options of that process call, or nothing to leave the block out; `between(block)`
  // runs on this thread after each block while the members go on with the next one (with `lockStep`,
  // while they wait for it).
  template <typename Plan, typename Between>
  void Run(Plan plan, Between between)
  {
    const size_t frames = members.front().in.size();
    for (const testsupport::HostMember& member : members)
      ASSERT_EQ(member.in.size(), frames);
    testsupport::RunInStep(
        static_cast<int>(members.size()), static_cast<int>(frames / static_cast<size_t>(blockFrames)),
        [&](int m, int b)
        {
          const std::optional<kmhost::ProcessOptions> options = plan(m, b);
          if (!options) return;
          EXPECT_EQ(members[static_cast<size_t>(m)].Process(static_cast<size_t>(b) * blockFrames, blockFrames,
                                                            *options),
                    Steinberg::kResultOk);
        },
        between, lockStep);
  }
  void Run()
  {
    Run(EveryBlock, [](int) {});
  }
  static std::optional<kmhost::ProcessOptions> EveryBlock(int, int) { return kmhost::ProcessOptions{}; }

  int BlockAt(double seconds) const { return static_cast<int>(seconds * kRate / blockFrames); }

  double GainDb(size_t member, double from, double to) const
  {
    return members[member].GainDbBetween(from, to, kRate);
  }

  // A quiet member's gain rests at -Range. It is read as the median over 10 ms windows between two
  // times: a tick in which the member could not read another's slot (a read takes four tries and no
  // more) moves the gain for a moment, and more often on a loaded machine.
  double RestingGainDb(size_t member, double from, double to) const
  {
    constexpr double kWindowSeconds = 0.01;
    std::vector<double> gains;
    for (double t = from; t + kWindowSeconds <= to + 1e-9; t += kWindowSeconds)
      gains.push_back(GainDb(member, t, t + kWindowSeconds));
    std::nth_element(gains.begin(), gains.begin() + static_cast<std::ptrdiff_t>(gains.size() / 2),
                     gains.end());
    return gains[gains.size() / 2];
  }

  // The frames of each process call; a test may choose another before it adds members.
  int blockFrames = kBlock;
  bool lockStep = false;
  // A deque: members keep their address while more are added.
  std::deque<testsupport::HostMember> members;
};
