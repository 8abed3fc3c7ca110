// The values a host owes lapse after two seconds by the wall clock as by the audio clock, and what has
// lapsed frees its room, also while no audio runs to take values back.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "plugin/OwedValues.h"

using kestrovanmixer::plugin::OwedValues;

namespace
{

TEST(OwedValues, ValuesLapsedByTheWallClockFreeTheirRoomWhileNoAudioRuns)
{
  OwedValues owed;
  const OwedValues::Clock::time_point start{};
  using std::chrono::milliseconds;
  for (uint64_t i = 0; i < OwedValues::kCapacity; ++i)
    owed.Add(static_cast<float>(i), 0, start);
  // Full of values still young: the newest is not kept.
  owed.Add(600.f, 0, start + milliseconds(1900));
  EXPECT_EQ(owed.Newest(0), std::optional(static_cast<float>(OwedValues::kCapacity - 1)));
  // They have lapsed: the room is free.
  owed.Add(700.f, 0, start + milliseconds(2100));
  EXPECT_EQ(owed.Newest(0), std::optional(700.f));
  EXPECT_FALSE(owed.Consume(5.f));
  EXPECT_TRUE(owed.Consume(700.f));
  EXPECT_EQ(owed.Newest(0), std::nullopt);
}

} // namespace
