// The table has 64 places. An instance created when all are taken passes audio at unity for its
// whole life, with only its own Input and Output gains, even after a place comes free; the next
// instance created takes that place.

#include <memory>
#include <vector>

#include "tests/host/BundleGroupFixture.h"

namespace
{

TEST_F(GroupBundleTest, TheSixtyFifthPassesAtUnityAndTheSixtySixthTakesAFreedPlace)
{
  // 63 members of group B that never process, and one talker of group A.
  std::vector<std::unique_ptr<kmhost::Instance>> fillers;
  for (int i = 0; i < 63; ++i)
  {
    fillers.push_back(NewInstance());
    ASSERT_TRUE(fillers.back());
    ASSERT_EQ(fillers.back()->SetParamNormalized(kGroup, 1.0 / 3.0), Steinberg::kResultOk);
  }
  AddMember(0); // the talker
  // The 65th, also in group A and talking as loud. With a place it would take half the power.
  auto& unplaced = AddMember(0);
  unplaced.Set(kInput, 6.0);
  unplaced.Set(kOutput, -2.0);

  // Every run talks after a quiet lead-in, so that the floors keep the room level.
  auto talk = [&](double seconds)
  {
    for (size_t m = 0; m < members.size(); ++m)
      Talk(members[m], seconds, 0.3, seconds, 20 + static_cast<uint32_t>(m));
    Run();
  };
  talk(0.9);
  EXPECT_NEAR(GainDb(0, 0.5, 0.9), 0.0, kSettledToleranceDb);
  // Input +6 dB and Output -2 dB, settled, and nothing else.
  EXPECT_NEAR(GainDb(1, 0.5, 0.9), 4.0, 1e-6);

  // A place comes free: the 65th does not try again.
  fillers.erase(fillers.begin() + 10);
  talk(0.9);
  EXPECT_NEAR(GainDb(0, 0.5, 0.9), 0.0, kSettledToleranceDb);
  EXPECT_NEAR(GainDb(1, 0.5, 0.9), 4.0, 1e-6);

  // The 66th takes the freed place and shares with the talker.
  AddMember(0);
  talk(0.9);
  EXPECT_NEAR(GainDb(0, 0.5, 0.9), kHalfShareDb, kShareToleranceDb);
  EXPECT_NEAR(GainDb(1, 0.5, 0.9), 4.0, 1e-6);
  EXPECT_NEAR(GainDb(2, 0.5, 0.9), kHalfShareDb, kShareToleranceDb);
}

} // namespace
