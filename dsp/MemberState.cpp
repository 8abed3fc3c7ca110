#include "dsp/MemberState.h"

#include <bit>

namespace kestrovanmixer::dsp
{

namespace
{

uint64_t Pair(uint32_t low, uint32_t high) noexcept
{
  return uint64_t{low} | uint64_t{high} << 32;
}

uint64_t Pair(float low, float high) noexcept
{
  return Pair(std::bit_cast<uint32_t>(low), std::bit_cast<uint32_t>(high));
}

} // namespace

AudioBlockWords PackMemberState(const MemberState& state, uint32_t generation) noexcept
{
  uint32_t flags = kFlagPublished;
  if (state.active) flags |= kFlagActive;
  if (state.priority) flags |= kFlagPriority;
  if (state.speaking) flags |= kFlagSpeaking;
  if (state.speakingFast) flags |= kFlagSpeakingFast;
  if (state.countable) flags |= kFlagCountable;
  if (state.settingsFinite) flags |= kFlagSettingsFinite;
  if (state.hasTone) flags |= kFlagTone;
  flags |= (static_cast<uint32_t>(state.group) & 0xffu) << kFlagGroupShift;
  return {Pair(flags, std::bit_cast<uint32_t>(state.levelDb)),
          Pair(state.floorDb, state.referenceDb),
          Pair(state.weightDb, state.tonePresence),
          state.leadershipRequest,
          state.tick,
          state.projectKey,
          Pair(generation, std::bit_cast<uint32_t>(state.range)),
          state.settingsRevision,
          Pair(state.ride, state.target),
          Pair(state.gainDb, state.scorePower),
          Pair(state.penalisedScoreDb, state.floorDistanceDb)};
}

} // namespace kestrovanmixer::dsp
