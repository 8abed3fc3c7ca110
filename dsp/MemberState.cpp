/*
 * Packs a member's audio state into the eleven 64-bit words of a slot's audio block, in the layout
 * that UnpackMemberState reads back.
 */
#include "dsp/MemberState.h"

namespace kestrovanmixer::dsp
{

AudioBlockWords PackMemberState(const MemberState& state, uint32_t generation) noexcept
{
  // Every pack sets the published bit, which a default MemberState leaves false.
  uint32_t flags = kFlagPublished;
  if (state.active) flags |= kFlagActive;
  if (state.priority) flags |= kFlagPriority;
  if (state.speaking) flags |= kFlagSpeaking;
  if (state.speakingFast) flags |= kFlagSpeakingFast;
  if (state.countable) flags |= kFlagCountable;
  if (state.settingsFinite) flags |= kFlagSettingsFinite;
  if (state.hasTone) flags |= kFlagTone;
  // Only the group's low eight bits survive: group 300 packs as 44.
  flags |= (static_cast<uint32_t>(state.group) & 0xffu) << kFlagGroupShift;
  // The generation takes the low half of word 6, beside Range, where BlockGeneration reads it.
  return {PackWord(flags, state.levelDb),
          PackWord(state.floorDb, state.referenceDb),
          PackWord(state.weightDb, state.tonePresence),
          state.leadershipRequest,
          state.tick,
          state.projectKey,
          PackWord(generation, state.range),
          state.settingsRevision,
          PackWord(state.ride, state.target),
          PackWord(state.gainDb, state.scorePower),
          PackWord(state.penalisedScoreDb, state.floorDistanceDb)};
}

} // namespace kestrovanmixer::dsp
