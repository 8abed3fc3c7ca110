#pragma once

#include "dsp/GroupTable.h"
#include "dsp/GroupView.h"
#include "dsp/MemberState.h"

#include <array>
#include <cstdint>
#include <optional>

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

// The settings a group agrees on: the newest revision's Range, Ride and Target.
struct SettingsAgreement
{
  uint64_t revision = 0;
  float range = 10.0f;
  float ride = 0.0f;
  float target = -20.0f;
};

// The scan's working state: lives on the audio thread's stack for one tick. Each member is taken in
// once, in ascending slot order; what the share needs of the listed members is gathered as they come.
struct GroupShareScan
{
  static constexpr int kCapacity = kGroupSlots;
  // Far below any real score: the largest score before the first member.
  static constexpr float kNoScore = -1.0e9f;

  // What the share sums over, for one set of counting members: all listed members, or only those
  // with Priority.
  struct Counting
  {
    float top = kNoScore;     // the largest score
    double otherPowers = 0.0; // the published score powers of the members other than this one
    bool ownCounted = false;  // this member itself is among them
  };

  // What the members taken in so far add up to: plain numbers, which the scan keeps as a local of its own.
  struct Tally
  {
    GroupShareResult result;
    int settingsSourceSlot = -1;
    float largestScore = kNoScore;
    uint64_t bestRequest = 0;
    float largestPriorityTalkerScore = kNoScore; // of the listed Priority members that speak
    bool anyTone = false;
    // For the median floor distance: how many are below the quiet limit, the largest of those, and
    // the smallest of the others.
    int quietDistances = 0;
    float largestQuietDistance = kNoScore;
    float smallestLoudDistance = -kNoScore;
    Counting all;
    Counting withPriority;
  };

  MemberState own;
  int ownSlot = -1;
  float ownScoreDb = 0.0f; // this member's own entry goes in without the tone penalty
  Tally tally;
  // The listed members' scores and Priority flags in slot order: the exact share sum goes over them.
  std::array<float, kCapacity> scores{};
  std::array<bool, kCapacity> priorities{};

  GroupShareScan(const MemberState& ownState, int slot) noexcept;
  // Takes in every live member the view finds, in ascending slot order.
  void Scan(GroupView& view) noexcept;
  // Takes in one member, with the fields it prepared for its readers; members come in ascending slot order.
  void AddMember(int slot, const MemberState& m) noexcept;
  // The share, loudness and release once every member was added.
  GroupShareResult Finish() noexcept;

private:
  bool MedianDistanceIsQuiet() const noexcept;
  // -10 log10 of the counting members' summed powers relative to this member's own, before the limit to
  // -R..0; nothing when that sum is not positive.
  std::optional<float> ShareDb(const Counting& counting, float r, bool priorityOnly) const noexcept;
};

// The agreed settings alone, found as the share finds them: for a member that takes no part in the
// share (its Bypass on) but still follows the group's settings.
SettingsAgreement AgreedSettings(GroupView& view, int ownSlot, const MemberState& own) noexcept;
// The settings the other members of the own group agree on, the own slot left out; nothing when there
// are none: for a member that has just joined the group.
std::optional<SettingsAgreement> OthersAgreedSettings(GroupView& view, int ownSlot,
                                                      const MemberState& own) noexcept;

} // namespace kestrovanmixer::dsp
