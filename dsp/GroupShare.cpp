#include "dsp/GroupShare.h"

#include <algorithm>
#include <cmath>

namespace kestrovanmixer::dsp
{

namespace
{

// A speaking Priority member counts as talking over when within this of the loudest score.
constexpr float kPriorityWindowDb = 12.0f;
// Floors this close to the reference (median) count as quiet.
constexpr float kQuietFloorDb = 6.0f;
// Margin for "loudest" so that a member equal to the top counts.
constexpr float kLoudestMarginDb = 0.0001f;
constexpr float kMaxRangeDb = 30.0f;

bool AllFinite(float a, float b, float c) noexcept
{
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c);
}

// A member's score loses as much of its positive part as it carries tone.
float TonePenalised(float score, float tonePresence) noexcept
{
  return score - std::max(0.0f, score) * tonePresence;
}

float MedianOf(std::array<float, GroupShareScan::kCapacity>& values, int count) noexcept
{
  const auto begin = values.begin();
  const auto middle = begin + count / 2;
  std::nth_element(begin, middle, begin + count);
  if (count % 2 != 0) return *middle;
  const float lowerMiddle = *std::max_element(begin, middle);
  return 0.5f * (lowerMiddle + *middle);
}

} // namespace

GroupShareScan::GroupShareScan(const MemberState& ownState, int slot) noexcept : own(ownState), ownSlot(slot)
{
  result.range = own.range;
  result.ride = own.ride;
  result.target = own.target;
  result.settingsRevision = own.settingsRevision;
}

void GroupShareScan::AddMember(int slot, const MemberState& m) noexcept
{
  if (m.group != own.group || m.projectKey != own.projectKey) return;

  if (AllFinite(m.range, m.ride, m.target))
  {
    const int sourceSlot = settingsSourceSlot >= 0 ? settingsSourceSlot : ownSlot;
    const bool newer = m.settingsRevision > result.settingsRevision;
    const bool equalButLower =
        m.settingsRevision == result.settingsRevision && slot != ownSlot && slot < sourceSlot;
    if (newer || equalButLower)
    {
      result.range = m.range;
      result.ride = m.ride;
      result.target = m.target;
      result.settingsRevision = m.settingsRevision;
      settingsSourceSlot = slot;
    }
  }

  if (!m.active || !AllFinite(m.levelDb, m.referenceDb, m.floorDb)) return;
  if (result.memberCount >= kCapacity) return;
  // The last place is kept for this member itself.
  if (result.memberCount == kCapacity - 1 && slot != ownSlot) return;

  const float score = m.levelDb - m.referenceDb + m.weightDb;
  GroupShareEntry& entry = entries[result.memberCount++];
  entry.score = slot == ownSlot ? score : TonePenalised(score, m.tonePresence);
  entry.floorDistanceDb = m.floorDb - m.referenceDb;
  entry.priority = m.priority;
  entry.speaking = m.speaking;
  entry.hasTone = m.tonePresence > 0.0f;

  largestScore = std::max(largestScore, TonePenalised(score, m.tonePresence));
  result.anySpeakingFast = result.anySpeakingFast || m.speakingFast;
  result.maxRequest = std::max(result.maxRequest, m.leadershipRequest);
  if (m.leadershipRequest > bestRequest ||
      (m.leadershipRequest != 0 && m.leadershipRequest == bestRequest && slot < result.leaderSlot))
  {
    bestRequest = m.leadershipRequest;
    result.leaderSlot = slot;
  }
}

GroupShareResult GroupShareScan::Finish() noexcept
{
  const int count = result.memberCount;
  if (count == 0) return result;

  std::array<float, kCapacity> distances;
  bool anyTone = false;
  for (int i = 0; i < count; ++i)
  {
    const GroupShareEntry& e = entries[i];
    if (e.priority && e.speaking && e.score >= largestScore - kPriorityWindowDb) result.priorityTalker = true;
    distances[i] = e.floorDistanceDb;
    anyTone = anyTone || e.hasTone;
  }
  result.quietFloors = MedianOf(distances, count) < kQuietFloorDb && !anyTone;

  const float r = std::clamp(result.range, 0.0f, kMaxRangeDb);
  const bool computeShare = !result.priorityTalker || own.priority;
  const float ownScore = own.levelDb - own.referenceDb + own.weightDb;
  double sum = 0.0;
  float top = GroupShareScan::kNoScore;
  for (int i = 0; i < count; ++i)
  {
    const GroupShareEntry& e = entries[i];
    if (result.priorityTalker && !e.priority) continue;
    sum += std::pow(10.0, 0.1 * (double{e.score} - double{ownScore}));
    top = std::max(top, e.score);
  }

  float shareDb = -r;
  if (computeShare && sum > 0.0)
  {
    shareDb = static_cast<float>(-10.0 * std::log10(sum));
    result.loudest = TonePenalised(ownScore, own.tonePresence) >= top - kLoudestMarginDb;
  }
  result.shareDb = std::clamp(shareDb, -r, 0.0f);
  result.releaseDb = result.leaderSlot == ownSlot ? 0.0f : -r;
  return result;
}

} // namespace kestrovanmixer::dsp
