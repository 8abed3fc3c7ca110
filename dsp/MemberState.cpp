#include "dsp/MemberState.h"

#include <bit>

namespace kestrovanmixer::dsp
{

namespace
{

void PutWide(AudioBlockWords& words, int at, uint64_t value) noexcept
{
  words[at] = static_cast<uint32_t>(value);
  words[at + 1] = static_cast<uint32_t>(value >> 32);
}

uint64_t GetWide(const AudioBlockWords& words, int at) noexcept
{
  return uint64_t{words[at]} | (uint64_t{words[at + 1]} << 32);
}

} // namespace

AudioBlockWords PackMemberState(const MemberState& state, uint32_t generation) noexcept
{
  AudioBlockWords words{};
  uint32_t flags = kFlagPublished;
  if (state.active) flags |= kFlagActive;
  if (state.priority) flags |= kFlagPriority;
  if (state.speaking) flags |= kFlagSpeaking;
  if (state.speakingFast) flags |= kFlagSpeakingFast;
  flags |= (static_cast<uint32_t>(state.group) & 0xffu) << kFlagGroupShift;
  words[0] = flags;
  words[1] = std::bit_cast<uint32_t>(state.levelDb);
  words[2] = std::bit_cast<uint32_t>(state.floorDb);
  words[3] = std::bit_cast<uint32_t>(state.referenceDb);
  words[4] = std::bit_cast<uint32_t>(state.weightDb);
  words[5] = std::bit_cast<uint32_t>(state.tonePresence);
  PutWide(words, 6, state.leadershipRequest);
  PutWide(words, 8, state.tick);
  PutWide(words, 10, state.projectKey);
  words[kAudioGenerationWord] = generation;
  words[13] = std::bit_cast<uint32_t>(state.range);
  PutWide(words, 14, state.settingsRevision);
  words[16] = std::bit_cast<uint32_t>(state.ride);
  words[17] = std::bit_cast<uint32_t>(state.target);
  words[18] = std::bit_cast<uint32_t>(state.gainDb);
  return words;
}

MemberState UnpackMemberState(const AudioBlockWords& words) noexcept
{
  MemberState state;
  const uint32_t flags = words[0];
  state.published = (flags & kFlagPublished) != 0;
  state.active = (flags & kFlagActive) != 0;
  state.priority = (flags & kFlagPriority) != 0;
  state.speaking = (flags & kFlagSpeaking) != 0;
  state.speakingFast = (flags & kFlagSpeakingFast) != 0;
  state.group = static_cast<int32_t>((flags >> kFlagGroupShift) & 0xffu);
  state.levelDb = std::bit_cast<float>(words[1]);
  state.floorDb = std::bit_cast<float>(words[2]);
  state.referenceDb = std::bit_cast<float>(words[3]);
  state.weightDb = std::bit_cast<float>(words[4]);
  state.tonePresence = std::bit_cast<float>(words[5]);
  state.leadershipRequest = GetWide(words, 6);
  state.tick = GetWide(words, 8);
  state.projectKey = GetWide(words, 10);
  state.range = std::bit_cast<float>(words[13]);
  state.settingsRevision = GetWide(words, 14);
  state.ride = std::bit_cast<float>(words[16]);
  state.target = std::bit_cast<float>(words[17]);
  state.gainDb = std::bit_cast<float>(words[18]);
  return state;
}

} // namespace kestrovanmixer::dsp
