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

float LowFloat(uint64_t word) noexcept
{
  return std::bit_cast<float>(static_cast<uint32_t>(word));
}

float HighFloat(uint64_t word) noexcept
{
  return std::bit_cast<float>(static_cast<uint32_t>(word >> 32));
}

} // namespace

AudioBlockWords PackMemberState(const MemberState& state, uint32_t generation) noexcept
{
  uint32_t flags = kFlagPublished;
  if (state.active) flags |= kFlagActive;
  if (state.priority) flags |= kFlagPriority;
  if (state.speaking) flags |= kFlagSpeaking;
  if (state.speakingFast) flags |= kFlagSpeakingFast;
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
          Pair(state.gainDb, state.scorePower)};
}

MemberState UnpackMemberState(const AudioBlockWords& words) noexcept
{
  MemberState state;
  const auto flags = static_cast<uint32_t>(words[0]);
  state.published = (flags & kFlagPublished) != 0;
  state.active = (flags & kFlagActive) != 0;
  state.priority = (flags & kFlagPriority) != 0;
  state.speaking = (flags & kFlagSpeaking) != 0;
  state.speakingFast = (flags & kFlagSpeakingFast) != 0;
  state.group = static_cast<int32_t>((flags >> kFlagGroupShift) & 0xffu);
  state.levelDb = HighFloat(words[0]);
  state.floorDb = LowFloat(words[1]);
  state.referenceDb = HighFloat(words[1]);
  state.weightDb = LowFloat(words[2]);
  state.tonePresence = HighFloat(words[2]);
  state.leadershipRequest = words[3];
  state.tick = words[4];
  state.projectKey = words[5];
  state.range = HighFloat(words[6]);
  state.settingsRevision = words[7];
  state.ride = LowFloat(words[8]);
  state.target = HighFloat(words[8]);
  state.gainDb = LowFloat(words[9]);
  state.scorePower = HighFloat(words[9]);
  return state;
}

} // namespace kestrovanmixer::dsp
