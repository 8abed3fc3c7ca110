// The plug-in under REAPER, as the test host plays it: the one-time track flag, the project as part of
// the group's identity, and the track name read.

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/host/BundleFixture.h"
#include "tools/host/AudioBuffers.h"

namespace
{

using namespace Steinberg;
using kmhost::FakeReaper;
using kmhost::ReaperTrack;

// A microphone on one instance: white noise at a chosen RMS level (a broadband stand-in for a voice
// that no tone detector takes for a pure tone), with the gain the instance applied to it.
class Microphone
{
public:
  static constexpr double kSampleRate = 48000.0;
  static constexpr int kBlockFrames = 480;

  Microphone(std::unique_ptr<kmhost::Instance> plugin, unsigned seed)
      : instance(std::move(plugin)), noise(seed), in(1, kBlockFrames), out(1, kBlockFrames)
  {
    EXPECT_EQ(instance->Start(1, kSampleRate, kBlockFrames), kResultOk);
  }

  // One block at rmsDb; the block's power goes into the running gain measurement.
  void Block(double rmsDb)
  {
    const double amplitude = std::sqrt(3.0) * std::pow(10.0, rmsDb / 20.0);
    for (int i = 0; i < kBlockFrames; ++i)
      in.Channel(0)[i] =
          static_cast<float>(amplitude * std::uniform_real_distribution<double>(-1.0, 1.0)(noise));
    ASSERT_EQ(instance->Process(in.Channels(), 1, out.Channels(), 1, kBlockFrames), kResultOk);
    for (int i = 0; i < kBlockFrames; ++i)
    {
      inPower += double{in.Channel(0)[i]} * in.Channel(0)[i];
      outPower += double{out.Channel(0)[i]} * out.Channel(0)[i];
    }
  }

  // The gain applied since the last call, in dB.
  double TakeGainDb()
  {
    const double gainDb = 10.0 * std::log10(outPower / inPower);
    inPower = outPower = 0.0;
    return gainDb;
  }

  std::unique_ptr<kmhost::Instance> instance;

private:
  std::minstd_rand noise;
  kmhost::AudioBuffers<float> in, out;
  double inPower = 0.0, outPower = 0.0;
};

constexpr double kRoomDb = -70.0; // below the default voice floor of -50 dB
constexpr double kTalkDb = -20.0;

class ReaperTest : public BundleTest
{
protected:
  // Both microphones for `seconds` at the same level, their blocks taking turns as two audio threads
  // would; the gains are measured over the last 0.1 s.
  void Talk(std::vector<Microphone*> mics, double seconds, double rmsDb)
  {
    const int blocks =
        static_cast<int>(std::lround(seconds * Microphone::kSampleRate / Microphone::kBlockFrames));
    for (int b = 0; b < blocks; ++b)
    {
      if (b == blocks - 10)
        for (Microphone* mic : mics)
          mic->TakeGainDb();
      for (Microphone* mic : mics)
        mic->Block(rmsDb);
    }
  }
};

TEST_F(ReaperTest, PerformanceFlagIsAddedOnceAndOnlyWhenClear)
{
  struct Case
  {
    const char* what;
    int flags;
    std::string_view withheld;
    int flagsAfterFirstTick;
    int reads, writes;
  };
  const Case cases[] = {
      {"no flags", 0, {}, 2, 1, 1},
      {"other flags are kept", 5, {}, 7, 1, 1},
      {"already set", 6, {}, 6, 1, 0},
      {"no way to write", 0, kmhost::kSetMediaTrackInfo_Value, 0, 0, 0},
      {"no way to read", 0, kmhost::kGetMediaTrackInfo_Value, 0, 0, 0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    auto reaper = std::make_shared<FakeReaper>();
    if (!c.withheld.empty()) reaper->Withhold(c.withheld);
    ReaperTrack& track = reaper->AddTrack("Lectern");
    track.SetPerfFlags(c.flags);
    auto instance = NewInstance({reaper, &track});
    ASSERT_TRUE(instance);
    host->Idle(1);
    EXPECT_EQ(track.PerfFlags(), c.flagsAfterFirstTick);
    // The user takes the flag off again: the instance leaves the track alone from now on.
    track.SetPerfFlags(c.flags);
    host->Idle(5);
    EXPECT_EQ(track.PerfFlags(), c.flags);
    EXPECT_EQ(track.Calls().Count(kmhost::kGetMediaTrackInfo_Value, "I_PERFFLAGS"), c.reads);
    EXPECT_EQ(track.Calls().Count(kmhost::kSetMediaTrackInfo_Value), c.writes);
  }
}

#if defined(__linux__)
// The idle tick runs on the host's run loop when the host offers one (without one, REAPER is not
// called: BundleHostThreadsTest_linux.cpp).
TEST_F(ReaperTest, IdleWorkRunsOnTheHostsRunLoop)
{
  auto reaper = std::make_shared<FakeReaper>();
  ReaperTrack& track = reaper->AddTrack("Lectern");
  auto instance = NewInstance({reaper, &track});
  ASSERT_TRUE(instance);
  EXPECT_EQ(host->Loop()->TimerIntervals(), std::vector<Linux::TimerInterval>{20});
  EXPECT_EQ(track.PerfFlags(), 0) << "no idle work before the host's loop runs";
  host->Idle(1);
  EXPECT_EQ(track.PerfFlags(), 2);
}
#else
// The idle tick comes through the message queue of the thread that initialised the instance: nothing
// happens while that thread does not pump its messages, however long it waits, and one tick a period
// when it does. The ticks end with the instance.
TEST_F(ReaperTest, IdleWorkRunsWhenTheInitialisingThreadPumpsItsMessages)
{
  auto reaper = std::make_shared<FakeReaper>();
  ReaperTrack& track = reaper->AddTrack("Lectern");
  auto instance = NewInstance({reaper, &track});
  ASSERT_TRUE(instance);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(track.PerfFlags(), 0) << "no idle work before the host's thread pumps its messages";
  EXPECT_EQ(host->Idle(1), 1);
  EXPECT_EQ(track.PerfFlags(), 2);
  EXPECT_EQ(host->Idle(3), 3);
  instance.reset();
  EXPECT_EQ(host->Idle(1), 0);
}
#endif

TEST_F(ReaperTest, TrackFoundLaterIsFlaggedAtTheNextTick)
{
  auto reaper = std::make_shared<FakeReaper>();
  ReaperTrack& track = reaper->AddTrack("Panel left");
  auto instance = NewInstance({reaper, nullptr});
  ASSERT_TRUE(instance);
  host->Idle(3);
  EXPECT_EQ(reaper->Calls(kmhost::kGetMediaTrackInfo_Value), 0);
  EXPECT_EQ(reaper->Calls(kmhost::kGetSetMediaTrackInfo_String), 0);
  EXPECT_EQ(reaper->TracklessCalls().Count(kmhost::kColorFromNative), 0);

  instance->Context().SetTrack(&track);
  host->Idle(1);
  EXPECT_EQ(track.PerfFlags(), 2);
  EXPECT_EQ(track.Calls().Count(kmhost::kGetSetMediaTrackInfo, "P_PROJECT"), 1);
  EXPECT_GE(track.Calls().Count(kmhost::kGetSetMediaTrackInfo_String, "P_NAME"), 1);
  host->Idle(2);
  EXPECT_EQ(track.Calls().Count(kmhost::kSetMediaTrackInfo_Value), 1);
}

TEST_F(ReaperTest, LongAndEmptyTrackNamesAreReadSafely)
{
  // REAPER writes the whole name into the caller's buffer, whatever its size: AddressSanitizer
  // catches a buffer too small for 600 bytes.
  for (const std::string& name : {std::string(600, 'n'), std::string()})
  {
    SCOPED_TRACE(name.size());
    auto reaper = std::make_shared<FakeReaper>();
    ReaperTrack& track = reaper->AddTrack(name);
    auto instance = NewInstance({reaper, &track});
    ASSERT_TRUE(instance);
    host->Idle(2);
    EXPECT_GE(track.Calls().Count(kmhost::kGetSetMediaTrackInfo_String, "P_NAME"), 2);
    EXPECT_GE(track.Calls().Count(kmhost::kGetMediaTrackInfo_Value, "IP_TRACKNUMBER"), 2);
  }
}

// Only members of the same project form a group: two open projects that both use group A must not
// share gain, and a track moved to another project leaves its group at the next idle tick.
TEST_F(ReaperTest, ProjectsWithTheSameGroupLetterNeverShareGain)
{
  for (const bool sameProject : {true, false})
  {
    SCOPED_TRACE(sameProject ? "same project" : "two projects");
    auto reaper = std::make_shared<FakeReaper>();
    ReaperTrack& first = reaper->AddTrack("Host");
    ReaperTrack& second = reaper->AddTrack("Guest");
    char otherProject = 0;
    if (!sameProject) second.SetProject(&otherProject);
    Microphone a(NewInstance({reaper, &first}), 1);
    Microphone b(NewInstance({reaper, &second}), 2);
    host->Idle(1);

    Talk({&a, &b}, 0.4, kRoomDb);
    Talk({&a, &b}, 1.0, kTalkDb);
    // Two equal talkers of one group share the power equally; alone, each is open.
    const double expectedDb = sameProject ? -3.0 : 0.0;
    EXPECT_NEAR(a.TakeGainDb(), expectedDb, 1.0);
    EXPECT_NEAR(b.TakeGainDb(), expectedDb, 1.0);
    if (!sameProject) continue;

    second.SetProject(&otherProject);
    host->Idle(1);
    Talk({&a, &b}, 0.5, kTalkDb);
    EXPECT_NEAR(a.TakeGainDb(), 0.0, 0.3);
    EXPECT_NEAR(b.TakeGainDb(), 0.0, 0.3);
  }
}

} // namespace
