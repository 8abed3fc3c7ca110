#include "dsp/GroupTable.h"

#include <cstring>

namespace kestrovanmixer::dsp
{

namespace
{

// Constant-initialised, so it is zero before any instance is constructed and outlives them all.
constinit GroupTable gProcessGroupTable{};

} // namespace

GroupTable& ProcessGroupTable() noexcept
{
  return gProcessGroupTable;
}

void GroupSlot::WriteAudioBlock(const MemberState& state) noexcept
{
  const uint32_t generation = ClaimGeneration(claim.load(std::memory_order_acquire));
  audio.Write(PackMemberState(state, generation));
}

void GroupSlot::WriteLabelBlock(const TrackLabelBlock& block) noexcept
{
  LabelBlockWords words{};
  std::array<char, kLabelNameBytes> name = block.name;
  name[kLabelNameBytes - 1] = '\0';
  std::memcpy(words.data(), name.data(), kLabelNameBytes);
  words[kLabelColourWord] = block.colour;
  words[kLabelGenerationWord] = ClaimGeneration(claim.load(std::memory_order_acquire));
  label.Write(words);
}

bool GroupSlot::ReadLabelBlock(uint32_t generation, TrackLabelBlock& out) const noexcept
{
  LabelBlockWords words;
  if (!label.Read(words) || words[kLabelGenerationWord] != generation) return false;
  std::memcpy(out.name.data(), words.data(), kLabelNameBytes);
  out.name[kLabelNameBytes - 1] = '\0';
  out.colour = words[kLabelColourWord];
  return true;
}

int GroupTable::ClaimSlot() noexcept
{
  for (int i = 0; i < kGroupSlots; ++i)
  {
    uint32_t w = slots[i].claim.load(std::memory_order_relaxed);
    if (w & kClaimInUse) continue;
    // One attempt per slot: a lost race means another instance took it.
    if (slots[i].claim.compare_exchange_strong(w, (w + 2) | kClaimInUse, std::memory_order_acq_rel,
                                               std::memory_order_relaxed))
    {
      claimed.fetch_or(uint64_t{1} << i, std::memory_order_release);
      return i;
    }
  }
  return -1;
}

void GroupTable::ReleaseSlot(int slot) noexcept
{
  if (!IsSlotIndex(slot)) return;
  // The guide first: once the claim word is free another instance may claim the slot and set its bit.
  claimed.fetch_and(~(uint64_t{1} << slot), std::memory_order_release);
  slots[slot].claim.fetch_and(~kClaimInUse, std::memory_order_release);
}

bool GroupTable::ReadMemberState(int slot, MemberState& out, uint32_t& generation) const noexcept
{
  if (!IsSlotIndex(slot)) return false;
  return slots[slot].ReadAudioBlock(out, generation);
}

} // namespace kestrovanmixer::dsp
