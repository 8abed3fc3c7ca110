#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "dsp/PackedWord.h"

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
  // What each reader's share needs of the member, worked out by the member itself once per tick
  // (PrepareForReaders) rather than by every reader at every tick.
  float penalisedScoreDb = 0.0f; // the score less the tone penalty that the other members apply
  float scorePower = 0.0f;       // 10^(penalisedScoreDb / 10)
  float floorDistanceDb = 0.0f;  // the floor above the reference
  bool countable = false;        // active, with finite level, reference and floor: it enters the share
  bool settingsFinite = false;   // Range, Ride and Target finite: they may become the agreed settings
  bool hasTone = false;          // some tone presence
};

// The member's score in dB, and the same with the tone penalty that every other member applies to
// it: a score loses as much of its positive part as the member carries tone.
inline float ScoreDb(const MemberState& m) noexcept
{
  return m.levelDb - m.referenceDb + m.weightDb;
}
inline float PenalisedScoreDb(const MemberState& m) noexcept
{
  const float score = ScoreDb(m);
  return score - std::max(0.0f, score) * m.tonePresence;
}
// Fills in the fields the member works out for its readers, from the others.
inline void PrepareForReaders(MemberState& m) noexcept
{
  m.penalisedScoreDb = PenalisedScoreDb(m);
  m.scorePower = static_cast<float>(std::pow(10.0, 0.1 * double{m.penalisedScoreDb}));
  m.floorDistanceDb = m.floorDb - m.referenceDb;
  m.countable =
      m.active && std::isfinite(m.levelDb) && std::isfinite(m.referenceDb) && std::isfinite(m.floorDb);
  m.settingsFinite = std::isfinite(m.range) && std::isfinite(m.ride) && std::isfinite(m.target);
  m.hasTone = m.tonePresence > 0.0f;
}

// The slot's audio block: 22 words of 32 bits in pairs, the lower-numbered word in the low half of a
// 64-bit word, so that a reader loads eleven words and every 64-bit field lies in one of them. The 32-bit
// words: flags, level, floor, reference, weight, tone presence, leadership request (2), tick (2),
// project key (2), claim generation, Range, settings revision (2), Ride, Target, gain, score power,
// penalised score, floor distance.
inline constexpr int kAudioBlockWords = 11;
using AudioBlockWords = std::array<uint64_t, kAudioBlockWords>;
static_assert(std::is_trivially_copyable_v<AudioBlockWords>);

// Flag bits of the first 32-bit word; bits 8 to 15 carry the group index.
inline constexpr uint32_t kFlagPublished = 1u << 0;
inline constexpr uint32_t kFlagActive = 1u << 1;
inline constexpr uint32_t kFlagPriority = 1u << 2;
inline constexpr uint32_t kFlagSpeaking = 1u << 3;
inline constexpr uint32_t kFlagSpeakingFast = 1u << 4;
inline constexpr uint32_t kFlagCountable = 1u << 5;
inline constexpr uint32_t kFlagSettingsFinite = 1u << 6;
inline constexpr uint32_t kFlagTone = 1u << 7;
inline constexpr int kFlagGroupShift = 8;

AudioBlockWords PackMemberState(const MemberState& state, uint32_t generation) noexcept;
// The claim generation the block was written under.
inline uint32_t BlockGeneration(const AudioBlockWords& words) noexcept
{
  return static_cast<uint32_t>(words[6]);
}

inline MemberState UnpackMemberState(const AudioBlockWords& words) noexcept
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
  state.penalisedScoreDb = LowFloat(words[10]);
  state.floorDistanceDb = HighFloat(words[10]);
  state.countable = (flags & kFlagCountable) != 0;
  state.settingsFinite = (flags & kFlagSettingsFinite) != 0;
  state.hasTone = (flags & kFlagTone) != 0;
  return state;
}

} // namespace kestrovanmixer::dsp
