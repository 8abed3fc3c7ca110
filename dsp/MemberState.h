#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

namespace kestrovanmixer::dsp
{

// The audio state a group member publishes, unpacked. The defaults are what a reader starts
// from before it reads a slot; the core keeps its own copy in the same form.
struct MemberState
{
  bool published = false;
  bool active = true;
  bool priority = false;
  int32_t group = 0;
  float levelDb = -140.0f;
  float floorDb = -140.0f;
  float referenceDb = -140.0f;
  float weightDb = 0.0f;
  float tonePresence = 0.0f;
  bool speaking = false;
  bool speakingFast = false;
  uint64_t leadershipRequest = 0;
  uint64_t tick = 0;
  uint64_t projectKey = 0;
  float range = 10.0f;
  float ride = 0.0f;
  float target = -20.0f;
  uint64_t settingsRevision = 0;
  float gainDb = 0.0f;
};

// The slot's audio block as 32-bit words: flags, level, floor, reference, weight, tone presence,
// leadership request (2 words, low first), tick (2), project key (2), claim generation, Range,
// settings revision (2), Ride, Target, gain.
inline constexpr int kAudioBlockWords = 19;
using AudioBlockWords = std::array<uint32_t, kAudioBlockWords>;
static_assert(std::is_trivially_copyable_v<AudioBlockWords>);

// Flag bits of word 0; bits 8 to 15 carry the group index.
inline constexpr uint32_t kFlagPublished = 1u << 0;
inline constexpr uint32_t kFlagActive = 1u << 1;
inline constexpr uint32_t kFlagPriority = 1u << 2;
inline constexpr uint32_t kFlagSpeaking = 1u << 3;
inline constexpr uint32_t kFlagSpeakingFast = 1u << 4;
inline constexpr int kFlagGroupShift = 8;
inline constexpr int kAudioGenerationWord = 12;

AudioBlockWords PackMemberState(const MemberState& state, uint32_t generation) noexcept;
MemberState UnpackMemberState(const AudioBlockWords& words) noexcept;

} // namespace kestrovanmixer::dsp
