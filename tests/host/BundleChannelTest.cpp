// Instances on the channels of a plain VST3 host: the channel context in place of REAPER, and the
// group's agreed Range, Ride and Target reaching every member as host edits.

#include <memory>
#include <string_view>
#include <vector>

#include "tests/host/BundleFixture.h"
#include "tools/host/AudioBuffers.h"

namespace
{

using namespace Steinberg;
using Kind = kmhost::ComponentHandler::Kind;

// One block of silence through each instance in turn, as their audio threads would take turns.
void ProcessRound(const std::vector<kmhost::Instance*>& instances)
{
  constexpr int kFrames = 480;
  kmhost::AudioBuffers<float> in(1, kFrames), out(1, kFrames);
  in.Fill(0.f);
  for (kmhost::Instance* instance : instances)
    ASSERT_EQ(instance->Process(in.Channels(), 1, out.Channels(), 1, kFrames), kResultOk);
}

TEST_F(BundleTest, PlainHostGetsNoReaperCall)
{
  auto reaper = std::make_shared<kmhost::FakeReaper>();
  kmhost::ReaperTrack& elsewhere = reaper->AddTrack("Elsewhere");
  auto instance = NewInstance();
  ASSERT_TRUE(instance);
  EXPECT_EQ(instance->SetChannelContext({"Desk", 3, 0xFF112233u}), kResultOk);
  host->Idle(3);
  EXPECT_EQ(instance->Context().Calls().Count("getReaperApi"), 0);
  EXPECT_EQ(instance->Context().Calls().Count("getReaperParent"), 0);
  for (std::string_view function :
       {kmhost::kGetSetMediaTrackInfo_String, kmhost::kGetMediaTrackInfo_Value, kmhost::kColorFromNative,
        kmhost::kSetMediaTrackInfo_Value, kmhost::kGetSetMediaTrackInfo})
    EXPECT_EQ(reaper->Calls(function), 0) << function;
  EXPECT_EQ(elsewhere.PerfFlags(), 0);
}

// A change of Range on one member by host automation becomes one complete host edit at the other
// member, once three of its blocks found it; a newer revision whose values the member already holds
// sends none.
TEST_F(BundleTest, NewerGroupSettingsArriveAsHostEditsOnlyWhenTheValuesDiffer)
{
  auto changed = NewInstance();
  auto follower = NewInstance();
  ASSERT_TRUE(changed && follower);
  for (kmhost::Instance* instance : {changed.get(), follower.get()})
    ASSERT_EQ(instance->Start(1, 48000.0, 480), kResultOk);
  const std::vector<kmhost::Instance*> both = {changed.get(), follower.get()};
  ProcessRound(both);
  host->Idle(1);
  EXPECT_TRUE(follower->Handler().Events().empty());

  changed->InputChanges().Add(kRange, 0, 0.5); // 15 dB
  ProcessRound(both);
  ProcessRound(both);
  host->Idle(1);
  EXPECT_TRUE(follower->Handler().Events().empty()) << "found by two blocks: not yet taken over";
  ProcessRound(both);
  EXPECT_TRUE(follower->Handler().Events().empty()) << "edits go out from the idle tick only";
  host->Idle(1);
  const auto events = follower->Handler().Events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].kind, Kind::kBegin);
  EXPECT_EQ(events[1].kind, Kind::kPerform);
  EXPECT_DOUBLE_EQ(events[1].value, 0.5);
  EXPECT_EQ(events[2].kind, Kind::kEnd);
  for (const auto& event : events)
    EXPECT_EQ(event.id, kRange);
  EXPECT_DOUBLE_EQ(*follower->ParamNormalized(kRange), 0.5);
  EXPECT_TRUE(changed->Handler().Events().empty());
  // The adopted value is not a new local change: it neither bounces back nor repeats.
  ProcessRound(both);
  host->Idle(3);
  EXPECT_EQ(follower->Handler().Events().size(), 3u);
  EXPECT_TRUE(changed->Handler().Events().empty());

  // Ride 3 dB on the first member; the host plays the same value to the second before its idle tick.
  changed->InputChanges().Add(kRide, 0, 0.25);
  ProcessRound(both);
  follower->InputChanges().Add(kRide, 0, 0.25);
  ProcessRound(both);
  follower->Handler().Clear();
  host->Idle(2);
  EXPECT_TRUE(follower->Handler().Events().empty());
  EXPECT_DOUBLE_EQ(*follower->ParamNormalized(kRide), 0.25);
  EXPECT_DOUBLE_EQ(*follower->ParamNormalized(kRange), 0.5);
}

} // namespace
