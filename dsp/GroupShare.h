#pragma once

#include "dsp/GroupTable.h"
#include "dsp/MemberState.h"

#include <array>
#include <cstdint>

namespace kestrovanmixer::dsp
{

// What one control tick learns from its group. The defaults are the neutral result.
struct GroupShareResult
{
  int32_t memberCount = 0;
  bool anySpeakingFast = false;
  bool priorityTalker = false; // a speaking Priority member within 12 dB of the loudest
  bool quietFloors = false;    // median floor distance below 6 dB and no tone anywhere
  bool loudest = false;
  int32_t leaderSlot = -1;
  uint64_t maxRequest = 0;
  float shareDb = 0.0f;   // this member's power share, -R..0
  float releaseDb = 0.0f; // gain in the silence state: 0 for the leader, -R for the others
  float range = 10.0f;    // the agreed settings: the newest revision in the group wins
  float ride = 0.0f;
  float target = -20.0f;
  uint64_t settingsRevision = 0;
};

struct GroupShareEntry
{
  float score = 0.0f; // level above the reference plus weight, dB
  float floorDistanceDb = 0.0f;
  bool priority = false;
  bool speaking = false;
  bool hasTone = false;
};

// The scan's working state: lives on the audio thread's stack for one tick.
struct GroupShareScan
{
  static constexpr int kCapacity = kGroupSlots;
  // Far below any real score: the largest score before the first member.
  static constexpr float kNoScore = -1.0e9f;

  MemberState own;
  int ownSlot = -1;
  GroupShareResult result;
  int settingsSourceSlot = -1;
  std::array<GroupShareEntry, kCapacity> entries{};
  float largestScore = kNoScore;
  uint64_t bestRequest = 0;

  GroupShareScan(const MemberState& ownState, int slot) noexcept;
  // The visitor of GroupView::ForEachMember: once per live member, ascending slots.
  void AddMember(int slot, const MemberState& m) noexcept;
  // The share, loudness and release once every member was added.
  GroupShareResult Finish() noexcept;
};

} // namespace kestrovanmixer::dsp
