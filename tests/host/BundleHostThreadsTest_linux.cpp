// The plug-in calls the host on the host's own threads only, wherever the host offers its run loop:
// in the host context, in the factory's host context alone, through the component handler, or nowhere
// (where the plug-in ticks on a timer thread of its own), with the editor open or closed, under REAPER
// or not. The call that matters most is a member's take-over of the settings its group agreed on,
// which the idle tick makes as host edits: without any run loop the member still follows at once, and
// the host hears of it through the output changes of its next process call. The test host records
// every call from a thread of the plug-in's own, and every test here fails on one (BundleFixture.h).

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/host/BundleGroupFixture.h"
#include "tools/host/EditorView.h"

// After everything else: the X11 headers' macros (None, Bool, ...) clash with names there.
#include "tests/host/X11HostFixture.h"

namespace
{

using namespace Steinberg;
using kmhost::RunLoopOffer;
using Kind = kmhost::ComponentHandler::Kind;

class HostThreadsTest : public X11HostTest<GroupBundleTest>
{
protected:
  static constexpr double kRunSeconds = 0.5;
  static constexpr std::pair<RunLoopOffer, const char*> kOffers[] = {
      {RunLoopOffer::kHostContext, "in the host context"},
      {RunLoopOffer::kFactoryContext, "in the factory's context"},
      {RunLoopOffer::kComponentHandler, "by the handler"},
      {RunLoopOffer::kNowhere, "nowhere"}};

  // A host of its own for each case, offering its run loop `where`.
  void LoadHost(RunLoopOffer where)
  {
    members.clear();
    host.reset();
    kmhost::HostOptions options;
    options.runLoopOffer = where;
    std::string error;
    host = kmhost::Host::Load(kmhost::BuiltBundlePath(), error, options);
    ASSERT_TRUE(host) << error;
    leaderPosition = followerPosition = 0;
    rangeReported.clear();
  }

  // Two members of group A with room noise: the leader, which changes settings, and the follower.
  void AddLeaderAndFollower(const kmhost::ReaperPlacement& leaderTrack,
                            const kmhost::ReaperPlacement& followerTrack)
  {
    Talk(AddMember(0, leaderTrack), kRunSeconds, 0.0, 0.0, 1);
    Talk(AddMember(0, followerTrack), kRunSeconds, 0.0, 0.0, 2);
  }
  testsupport::HostMember& Leader() { return members[0]; }
  testsupport::HostMember& Follower() { return members[1]; }

  std::unique_ptr<kmhost::EditorView> OpenEditor(kmhost::Instance& instance)
  {
    CreateParent(600, 400, 0);
    std::string error;
    auto view = kmhost::EditorView::Open(instance, static_cast<uintptr_t>(parent), error);
    EXPECT_TRUE(view) << error;
    return view;
  }
  void CloseEditor(std::unique_ptr<kmhost::EditorView>& view)
  {
    view.reset();
    DestroyParent();
  }

  // The member processes `blocks` blocks of its run on this thread; the Range values that the
  // follower's output changes report are kept.
  void Process(testsupport::HostMember& member, int blocks)
  {
    size_t& position = &member == &Leader() ? leaderPosition : followerPosition;
    for (int b = 0; b < blocks; ++b, position += static_cast<size_t>(blockFrames))
    {
      ASSERT_EQ(member.Process(position, blockFrames), kResultOk);
      if (&member != &Follower()) continue;
      if (kmhost::ParamValueQueue* range = member.instance->OutputChanges().Find(kRange))
      {
        int32 offset = 0;
        double value = 0.0;
        ASSERT_EQ(range->getPoint(range->getPointCount() - 1, offset, value), kResultOk);
        rangeReported.push_back(value);
      }
    }
  }

  // The leader's change goes out with its blocks; the follower's next three blocks find the group's
  // agreement on it, which then stands for an idle tick to take over. No process call follows until the
  // test makes one.
  void LeaderChangesRange(double range)
  {
    Leader().Set(kRange, range);
    Process(Leader(), 20);
    Process(Follower(), 3);
  }

  // Lets time pass until the follower's Range is `range` dB, or five seconds: the host's run loop turns
  // every 20 ms, through the open editor's view or as the host's idle time (unless the host idles
  // not); the plug-in's own timer thread ticks by itself.
  bool FollowerReaches(double range, kmhost::EditorView* view, bool hostIdles = true)
  {
    for (int turn = 0; turn < 250; ++turn)
    {
      if (std::fabs(Follower().Plain(kRange) - range) < 0.01) return true;
      if (view)
        view->Pump();
      else if (hostIdles)
        host->Idle(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // The Range a new instance shows after loading the state of `from`.
  double RangeInStateOf(kmhost::Instance& from)
  {
    std::vector<uint8_t> state;
    EXPECT_EQ(from.GetState(state), kResultOk);
    auto loaded = NewInstance();
    EXPECT_EQ(loaded->SetState(state), kResultOk);
    return *loaded->NormalizedToPlain(kRange, *loaded->ParamNormalized(kRange));
  }

  static std::vector<double> Performs(kmhost::Instance& instance, Vst::ParamID id)
  {
    std::vector<double> values;
    for (const auto& event : instance.Handler().Events())
      if (event.kind == Kind::kPerform && event.id == id) values.push_back(event.value);
    return values;
  }
  static std::vector<Kind> EditsOf(kmhost::Instance& instance, Vst::ParamID id)
  {
    std::vector<Kind> kinds;
    for (const auto& event : instance.Handler().Events())
      if (event.kind != Kind::kRestart && event.id == id) kinds.push_back(event.kind);
    return kinds;
  }

  size_t leaderPosition = 0;
  size_t followerPosition = 0;
  std::vector<double> rangeReported;
};

// The leader changes Range; the follower takes it over at an idle tick and tells its host: through the
// component handler where a run loop of the host's carries the tick, else through the output changes
// of the next process call. Its parameter and its state follow at once either way.
TEST_F(HostThreadsTest, AGroupsTakeOverCallsTheHostOnItsOwnThreadsOnly)
{
  for (const auto& [offer, where] : kOffers)
    for (const bool editorOpen : {false, true})
      for (const bool underReaper : {false, true})
      {
        SCOPED_TRACE(testing::Message()
                     << "run loop offered " << where << ", editor " << (editorOpen ? "open" : "closed")
                     << (underReaper ? ", REAPER" : ""));
        LoadHost(offer);
        auto reaper = underReaper ? std::make_shared<kmhost::FakeReaper>() : nullptr;
        AddLeaderAndFollower({reaper, reaper ? &reaper->AddTrack("Lectern") : nullptr},
                             {reaper, reaper ? &reaper->AddTrack("Panel") : nullptr});
        std::unique_ptr<kmhost::EditorView> view = editorOpen ? OpenEditor(*Follower().instance) : nullptr;
        Process(Leader(), 20);
        Process(Follower(), 20);

        LeaderChangesRange(20.0);
        ASSERT_TRUE(FollowerReaches(20.0, view.get()));
        EXPECT_NEAR(RangeInStateOf(*Follower().instance), 20.0, 0.01);
        ASSERT_TRUE(rangeReported.empty());
        Process(Follower(), 1);

        const double taken = *Follower().instance->ParamNormalized(kRange);
        const bool ownThreadTicks = offer == RunLoopOffer::kNowhere && !editorOpen;
        EXPECT_EQ(rangeReported, ownThreadTicks ? std::vector<double>{taken} : std::vector<double>{});
        EXPECT_EQ(Performs(*Follower().instance, kRange),
                  ownThreadTicks ? std::vector<double>{} : std::vector<double>{taken});
        if (view) CloseEditor(view);
        members.clear();
        EXPECT_EQ(kmhost::TakeCallsFromPluginThreads(), std::vector<std::string>{});
      }
}

// A take-over on the plug-in's own timer thread that no process call has reported yet reaches the
// host as begin, perform and end of the value then, at the first idle tick on the host's thread: here
// when the editor opens and its frame's run loop carries the tick. A change of the host's own in the
// next process call supersedes one not yet reported.
TEST_F(HostThreadsTest, ATakeOverNotYetReportedReachesTheHandlerOrGivesWayToTheHostsChange)
{
  LoadHost(RunLoopOffer::kNowhere);
  AddLeaderAndFollower({}, {});
  Process(Leader(), 20);
  Process(Follower(), 20);
  LeaderChangesRange(20.0);
  ASSERT_TRUE(FollowerReaches(20.0, nullptr));
  EXPECT_TRUE(EditsOf(*Follower().instance, kRange).empty());

  std::unique_ptr<kmhost::EditorView> view = OpenEditor(*Follower().instance);
  ASSERT_TRUE(view);
  view->Pump();
  EXPECT_EQ(EditsOf(*Follower().instance, kRange),
            (std::vector<Kind>{Kind::kBegin, Kind::kPerform, Kind::kEnd}));
  EXPECT_EQ(Performs(*Follower().instance, kRange),
            std::vector<double>{*Follower().instance->ParamNormalized(kRange)});
  CloseEditor(view);
  Process(Follower(), 1);
  EXPECT_TRUE(rangeReported.empty()) << "reported twice";

  LeaderChangesRange(25.0);
  ASSERT_TRUE(FollowerReaches(25.0, nullptr));
  const double hostsRange = *Follower().instance->PlainToNormalized(kRange, 5.0);
  Follower().Automate(kRange, 5.0);
  Process(Follower(), 1);
  EXPECT_TRUE(rangeReported.empty());
  EXPECT_DOUBLE_EQ(*Follower().instance->ParamNormalized(kRange), hostsRange);
}

// Closing the editor takes the idle tick off its frame's run loop, back to where it ran before the
// editor opened: the run loop the host offers elsewhere, or the plug-in's own timer thread, which then
// carries the group's take-over while the host's loop stands still.
TEST_F(HostThreadsTest, ClosingTheEditorPutsTheIdleTickBackWhereItRanBefore)
{
  for (const auto& [offer, where] : kOffers)
  {
    SCOPED_TRACE(testing::Message() << "run loop offered " << where);
    LoadHost(offer);
    AddLeaderAndFollower({}, {});
    const int timersBefore = host->Loop()->TimerCount();
    EXPECT_EQ(timersBefore, offer == RunLoopOffer::kNowhere ? 0 : 2) << "one idle tick per member";
    std::unique_ptr<kmhost::EditorView> view = OpenEditor(*Follower().instance);
    ASSERT_TRUE(view);
    view->Pump();
    CloseEditor(view);
    EXPECT_EQ(host->Loop()->TimerCount(), timersBefore);

    Process(Leader(), 20);
    Process(Follower(), 20);
    LeaderChangesRange(20.0);
    EXPECT_TRUE(FollowerReaches(20.0, nullptr, offer != RunLoopOffer::kNowhere));
    members.clear();
  }
}

} // namespace
