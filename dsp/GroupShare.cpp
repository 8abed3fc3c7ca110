#include "dsp/GroupShare.h"

#include "dsp/AutomixSettings.h"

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
// The share from the members' published score powers: each is rounded to single precision (6e-8) from
// powers good to 1e-14, so their sum lies within this fraction of the exact sum of the powers of the
// score differences.
constexpr double kPublishedSumTolerance = 1e-6;
// A share this far (0.0004 dB) beyond -R is -R however the exact sum and its logarithm round.
constexpr double kClampedShareMargin = 1.0001;

// The agreed settings start from the member's own.
void StartFromOwnSettings(GroupShareResult& result, const MemberState& own) noexcept
{
  result.range = own.range;
  result.ride = own.ride;
  result.target = own.target;
  result.settingsRevision = own.settingsRevision;
}

// The newest revision wins, and among equal revisions the lowest slot, the own values counting as
// those of the own slot. `sourceSlot` is the slot the agreed settings came from, -1 for the own.
[[gnu::always_inline]] inline void TakeNewerSettings(GroupShareResult& result, int& sourceSlot, int ownSlot,
                                                     int slot, const MemberState& m) noexcept
{
  const int source = sourceSlot >= 0 ? sourceSlot : ownSlot;
  const bool newer = m.settingsRevision > result.settingsRevision;
  const bool equalButLower =
      m.settingsRevision == result.settingsRevision && slot != ownSlot && slot < source;
  if ((newer || equalButLower) && m.settingsFinite)
  {
    result.range = m.range;
    result.ride = m.ride;
    result.target = m.target;
    result.settingsRevision = m.settingsRevision;
    sourceSlot = slot;
  }
}

bool SameGroup(const MemberState& m, const MemberState& own) noexcept
{
  return m.group == own.group && m.projectKey == own.projectKey;
}

// Takes member m in slot `slot` into the tally and the lists. Forced inline into the scan's loop, where
// the tally is a local of its own.
[[gnu::always_inline]] inline void Add(GroupShareScan::Tally& t, GroupShareScan& scan, int slot,
                                       const MemberState& m) noexcept
{
  if (!SameGroup(m, scan.own)) return;

  GroupShareResult& result = t.result;
  TakeNewerSettings(result, t.settingsSourceSlot, scan.ownSlot, slot, m);

  if (!m.countable) return;
  if (result.memberCount >= GroupShareScan::kCapacity) return;
  // The last place is kept for this member itself.
  const bool isOwn = slot == scan.ownSlot;
  if (result.memberCount == GroupShareScan::kCapacity - 1 && !isOwn) return;

  // Every member but this one enters with its tone penalty.
  const float penalised = m.penalisedScoreDb;
  const float score = isOwn ? scan.ownScoreDb : penalised;
  scan.scores[static_cast<std::size_t>(result.memberCount)] = score;
  scan.priorities[static_cast<std::size_t>(result.memberCount)] = m.priority;
  ++result.memberCount;
  const auto count = [&](GroupShareScan::Counting& counting)
  {
    counting.top = std::max(counting.top, score);
    if (isOwn)
      counting.ownCounted = true;
    else
      counting.otherPowers += m.scorePower;
  };
  count(t.all);
  if (m.priority) count(t.withPriority);
  if (m.priority && m.speaking) t.largestPriorityTalkerScore = std::max(t.largestPriorityTalkerScore, score);
  const float distance = m.floorDistanceDb;
  if (distance < kQuietFloorDb)
  {
    ++t.quietDistances;
    t.largestQuietDistance = std::max(t.largestQuietDistance, distance);
  }
  else
  {
    t.smallestLoudDistance = std::min(t.smallestLoudDistance, distance);
  }
  t.anyTone = t.anyTone || m.hasTone;

  t.largestScore = std::max(t.largestScore, penalised);
  result.anySpeakingFast = result.anySpeakingFast || m.speakingFast;
  result.maxRequest = std::max(result.maxRequest, m.leadershipRequest);
  if (m.leadershipRequest > t.bestRequest ||
      (m.leadershipRequest != 0 && m.leadershipRequest == t.bestRequest && slot < result.leaderSlot))
  {
    t.bestRequest = m.leadershipRequest;
    result.leaderSlot = slot;
  }
}

} // namespace

GroupShareScan::GroupShareScan(const MemberState& ownState, int slot) noexcept
    : own(ownState), ownSlot(slot), ownScoreDb(ScoreDb(ownState))
{
  StartFromOwnSettings(tally.result, own);
}

void GroupShareScan::Scan(GroupView& view) noexcept
{
  Tally t = tally;
  view.ForEachMember([&t, this](int slot, const MemberState& m) { Add(t, *this, slot, m); });
  tally = t;
}

void GroupShareScan::AddMember(int slot, const MemberState& m) noexcept
{
  Add(tally, *this, slot, m);
}

SettingsAgreement AgreedSettings(GroupView& view, int ownSlot, const MemberState& own) noexcept
{
  GroupShareResult result;
  StartFromOwnSettings(result, own);
  int sourceSlot = -1;
  view.ForEachMember(
      [&](int slot, const MemberState& m)
      {
        if (SameGroup(m, own)) TakeNewerSettings(result, sourceSlot, ownSlot, slot, m);
      });
  return {result.settingsRevision, result.range, result.ride, result.target};
}

std::optional<SettingsAgreement> OthersAgreedSettings(GroupView& view, int ownSlot,
                                                      const MemberState& own) noexcept
{
  GroupShareResult result;
  int sourceSlot = -1;
  // Compared as if the own slot lay past the table: the first member found wins a tie at revision 0.
  view.ForEachMember(
      [&](int slot, const MemberState& m)
      {
        if (slot != ownSlot && SameGroup(m, own)) TakeNewerSettings(result, sourceSlot, kGroupSlots, slot, m);
      });
  if (sourceSlot < 0) return std::nullopt;
  return SettingsAgreement{result.settingsRevision, result.range, result.ride, result.target};
}

// The median of the floor distances against the quiet limit, from how many lie below it: with an odd
// count the middle value is below when more than half are; with an even count the median is the mean of
// the two middle values, which are both below when more than half are (their sum then rounds below twice
// the limit), both at or above when fewer than half are, and otherwise the largest quiet and the smallest
// other distance.
bool GroupShareScan::MedianDistanceIsQuiet() const noexcept
{
  const int half = tally.result.memberCount / 2;
  if (tally.quietDistances > half) return true;
  if (tally.result.memberCount % 2 != 0 || tally.quietDistances < half) return false;
  return 0.5f * (tally.largestQuietDistance + tally.smallestLoudDistance) < kQuietFloorDb;
}

GroupShareResult GroupShareScan::Finish() noexcept
{
  GroupShareResult& result = tally.result;
  if (result.memberCount == 0) return result;

  result.priorityTalker = tally.largestPriorityTalkerScore >= tally.largestScore - kPriorityWindowDb;
  result.quietFloors = MedianDistanceIsQuiet() && !tally.anyTone;

  const float r = std::clamp(result.range, 0.0f, kMaxRangeDb);
  float shareDb = -r;
  // A member without Priority gets -R while a speaking Priority member is within 12 dB of the loudest.
  if (!result.priorityTalker || own.priority)
  {
    const Counting& counting = result.priorityTalker ? tally.withPriority : tally.all;
    if (const std::optional<float> share = ShareDb(counting, r, result.priorityTalker))
    {
      shareDb = *share;
      result.loudest = PenalisedScoreDb(own) >= counting.top - kLoudestMarginDb;
    }
  }
  result.shareDb = std::clamp(shareDb, -r, 0.0f);
  result.releaseDb = result.leaderSlot == ownSlot ? 0.0f : -r;
  return result;
}

// The share is -10 log10 of the sum, over the counting members, of 10^((score - own score) / 10) in
// double precision and in slot order, which is one power function per member. Most members of a group
// get -R: the others are louder by more than Range together. The published score powers show that
// without those power functions: their sum relative to this member's own power lies within a millionth of
// the exact sum, and when even its lower bound stands clear of 10^(R / 10), the share is -R exactly.
// Only otherwise is the exact sum formed. Nothing when the sum is not positive.
std::optional<float> GroupShareScan::ShareDb(const Counting& counting, float r,
                                             bool priorityOnly) const noexcept
{
  const double ownPower = std::pow(10.0, 0.1 * double{ownScoreDb});
  const double published = counting.otherPowers / ownPower + (counting.ownCounted ? 1.0 : 0.0);
  if (std::isfinite(published) &&
      published * (1.0 - kPublishedSumTolerance) > std::pow(10.0, 0.1 * double{r}) * kClampedShareMargin)
    return -r;

  double sum = 0.0;
  for (int i = 0; i < tally.result.memberCount; ++i)
  {
    if (priorityOnly && !priorities[static_cast<std::size_t>(i)]) continue;
    sum += std::pow(10.0, 0.1 * (double{scores[static_cast<std::size_t>(i)]} - double{ownScoreDb}));
  }
  if (!(sum > 0.0)) return std::nullopt;
  return static_cast<float>(-10.0 * std::log10(sum));
}

} // namespace kestrovanmixer::dsp
