#pragma once

#include "dsp/MemberState.h"
#include "dsp/SequencedBlock.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace kestrovanmixer::dsp
{

inline constexpr int kGroupSlots = 64;
inline constexpr int kLabelNameBytes = 48;
inline constexpr int kLabelBlockWords = 14;
inline constexpr int kLabelColourWord = 12;
inline constexpr int kLabelGenerationWord = 13;
inline constexpr uint32_t kLabelHasColour = 1u << 24;

// The slot's label block: 48 name bytes (byte 47 always 0), colour, claim generation.
using LabelBlockWords = std::array<uint32_t, kLabelBlockWords>;
static_assert(std::is_trivially_copyable_v<LabelBlockWords>);

struct TrackLabelBlock
{
  std::array<char, kLabelNameBytes> name{}; // zero-ended UTF-8
  uint32_t colour = 0;                      // bit 24 has-colour, then red, green, blue bytes
};

// Cache lines are this long on the processors we run on; each slot starts on one, and its label
// block, written by another thread, has one of its own.
inline constexpr std::size_t kCacheLine = 64;

// The claim word: bit 0 in use, bits 1 to 31 the claim generation.
inline constexpr uint32_t kClaimInUse = 1u;
inline uint32_t ClaimGeneration(uint32_t claim) noexcept
{
  return claim >> 1;
}

// One member's place in the table. The claim word holds the in-use bit (bit 0) and the claim
// generation (bits 1 to 31); each block carries the generation it was written under, so readers
// reject what an earlier owner left behind.
struct alignas(kCacheLine) GroupSlot
{
  std::atomic<uint32_t> claim{0};
  SequencedBlock<uint64_t, kAudioBlockWords> audio;
  alignas(kCacheLine) SequencedBlock<uint32_t, kLabelBlockWords> label;

  // Owner's audio thread, wait-free.
  void WriteAudioBlock(const MemberState& state) noexcept;
  // Owner's user-interface thread, wait-free.
  void WriteLabelBlock(const TrackLabelBlock& block) noexcept;

  // Any thread, wait-free. True when the slot is claimed and its audio block was read whole
  // and written under the present claim; `generation` is that claim's generation.
  bool ReadAudioBlock(MemberState& out, uint32_t& generation) const noexcept;
  // Any thread, wait-free. True when the label block was read whole under `generation`.
  bool ReadLabelBlock(uint32_t generation, TrackLabelBlock& out) const noexcept;
};
static_assert(sizeof(GroupSlot) == 3 * kCacheLine);

inline bool GroupSlot::ReadAudioBlock(MemberState& out, uint32_t& generation) const noexcept
{
  const uint32_t w = claim.load(std::memory_order_acquire);
  if ((w & kClaimInUse) == 0) return false;
  generation = ClaimGeneration(w);
  AudioBlockWords words;
  if (!audio.Read(words) || BlockGeneration(words) != generation) return false;
  out = UnpackMemberState(words);
  return true;
}

// The process-wide table through which instances find their group: 64 slots, zero at load.
//
// `claimed` has bit i set while slot i is claimed, so that readers visit only the claimed slots. It
// follows the claim words (set just after a claim, cleared just before a release) and is only a
// guide: a reader still checks each slot's claim word.
struct GroupTable
{
  std::array<GroupSlot, kGroupSlots> slots{};
  std::atomic<uint64_t> claimed{0};
  static_assert(std::atomic<uint64_t>::is_always_lock_free);

  // Constructor thread of an instance: the first free slot, or -1 when none is left.
  int ClaimSlot() noexcept;
  // Destructor thread of an instance; indices outside 0..63 are ignored.
  void ReleaseSlot(int slot) noexcept;

  // Any thread, wait-free: the slot's audio state whether or not its published bit is set.
  // `generation` is written whenever the slot is in use.
  bool ReadMemberState(int slot, MemberState& out, uint32_t& generation) const noexcept;

  static bool IsSlotIndex(int slot) noexcept { return slot >= 0 && slot < kGroupSlots; }
};

// The one table of this module, shared by every instance it creates.
GroupTable& ProcessGroupTable() noexcept;

} // namespace kestrovanmixer::dsp
