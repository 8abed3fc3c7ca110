// The ride: the leading, loudest member rides its speech level towards Target, raised by at most
// Ride and cut by at most one and a half times Ride; nobody else is boosted; with Ride back at 0 the
// rider goes idle and forgets what it measured.

#include "dsp/AutomixCore.h"

#include "AutomixTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace kestrovanmixer::dsp;
using kestrovanmixer::dsp::fixtures::kRoomDb;
using kestrovanmixer::dsp::fixtures::Member;

namespace
{

constexpr float kRideDb = 6.0f;
constexpr float kTargetDb = -20.0f;

// Talk as bursts with short pauses at room level, so that the noise floor stays with the room and
// the member keeps speaking (a steady noise would become the floor within its 2 s window). The
// pauses are shorter than the rider's 0.1 s hold. `each` runs after every control period.
void Talk(
    Member& m, double seconds, double talkDb, const std::function<void()>& each = [] {})
{
  for (double t = 0.0; t < seconds; t += 0.5)
  {
    for (int p = 0; p < 450; ++p)
    {
      m.Run(m.core->periodSamples, talkDb);
      each();
    }
    for (int p = 0; p < 50; ++p)
    {
      m.Run(m.core->periodSamples, kRoomDb);
      each();
    }
  }
}

void SetRide(AutomixCore& core, float ride)
{
  core.settings.ride = ride;
  core.settings.target = kTargetDb;
}

} // namespace

TEST(AutomixRide, ALoneTalkerIsRiddenTowardsTheTargetByAtMostRideUpAndOneAndAHalfRideDown)
{
  struct Case
  {
    double talkDb;
    float lowDb, highDb; // where the ride settles
  };
  const Case cases[] = {
      {-35.0, 5.95f, kRideDb},         // 15 dB below the target: the whole boost
      {-20.0, -0.1f, 0.5f},            // at the target: the crest factor's excess only
      {-5.0, -1.5f * kRideDb, -8.95f}, // 15 dB above: the whole cut, 1.5 x Ride
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.talkDb);
    GroupTable table;
    Member m(table, 48000.0, 1, 7);
    SetRide(*m.core, kRideDb);
    m.RunFor(0.3, kRoomDb);
    float highest = 0.0f, lowest = 0.0f;
    Talk(m, 8.0, c.talkDb,
         [&]
         {
           highest = std::max(highest, m.core->gainDb);
           lowest = std::min(lowest, m.core->gainDb);
         });
    EXPECT_EQ(m.core->share.leaderSlot, m.slot);
    EXPECT_GE(m.core->rideShownDb, c.lowDb);
    EXPECT_LE(m.core->rideShownDb, c.highDb);
    // Alone, its share is 0 dB: its gain is the ride it shows, never beyond the limits.
    EXPECT_NEAR(m.core->gainDb, m.core->rideShownDb, 0.01);
    EXPECT_LE(highest, kRideDb);
    EXPECT_GE(lowest, -1.5f * kRideDb);
  }
}

TEST(AutomixRide, TheLeaderLosesItsBoostWhileAnotherMemberIsLouderAndOnlyItIsBoosted)
{
  GroupTable table;
  Member leader(table, 48000.0, 1, 7), other(table, 48000.0, 1, 8);
  SetRide(*leader.core, kRideDb);
  SetRide(*other.core, kRideDb);
  auto both = [&](double seconds, double leaderDb, double otherDb)
  {
    const int periods = static_cast<int>(seconds / leader.core->periodSeconds);
    for (int p = 0; p < periods; ++p)
    {
      leader.Run(leader.core->periodSamples, leaderDb);
      other.Run(other.core->periodSamples, otherDb);
    }
  };
  both(0.3, kRoomDb, kRoomDb);
  for (int burst = 0; burst < 8; ++burst)
  {
    both(0.45, -35.0, kRoomDb);
    both(0.05, kRoomDb, kRoomDb);
  }
  both(0.2, -35.0, kRoomDb);
  EXPECT_EQ(leader.core->share.leaderSlot, leader.slot);
  EXPECT_GT(leader.core->rideShownDb, 5.0f);
  EXPECT_GT(leader.core->gainDb, 5.0f);
  EXPECT_EQ(other.core->rideShownDb, 0.0f);

  // The other member speaks up, louder, for less than the 0.15 s it takes to win the lead.
  both(0.1, -35.0, -25.0);
  EXPECT_EQ(leader.core->share.leaderSlot, leader.slot);
  EXPECT_FALSE(leader.core->share.loudest);
  EXPECT_EQ(leader.core->rideShownDb, 0.0f);
  EXPECT_GT(leader.core->rider.outDb, 5.0f) << "the rider keeps its gain for when it is loudest again";
  EXPECT_LE(leader.core->gainDb, 0.0f);
  EXPECT_EQ(other.core->rideShownDb, 0.0f);
}

TEST(AutomixRide, WithRideBackAtZeroTheRiderReturnsToUnityGoesIdleAndForgetsItsSpeechLevel)
{
  GroupTable table;
  Member m(table, 48000.0, 1, 7);
  EXPECT_TRUE(m.core->riderIdle);
  SetRide(*m.core, kRideDb);
  m.RunFor(0.3, kRoomDb);
  Talk(m, 4.0, -35.0);
  EXPECT_FALSE(m.core->riderIdle);
  EXPECT_GT(m.core->rideShownDb, 5.0f);
  EXPECT_GT(m.core->speechFollower.count, 0);

  // The gain falls back with the rider's 0.3 s time constant, until it is exactly 0.
  SetRide(*m.core, 0.0f);
  Talk(m, 4.0, -35.0);
  EXPECT_TRUE(m.core->riderIdle);
  EXPECT_EQ(m.core->rider.currentDb, 0.0f);
  EXPECT_EQ(m.core->rideShownDb, 0.0f);
  EXPECT_EQ(m.core->speechFollower.count, 0);
  EXPECT_EQ(m.core->speechFollower.meanSquare, 0.0);
  EXPECT_NEAR(m.core->gainDb, 0.0f, 0.01);
}
