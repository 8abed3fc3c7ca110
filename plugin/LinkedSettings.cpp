#include "plugin/LinkedSettings.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace kestrovanmixer::plugin
{

namespace
{
// Idle ticks without a published block after which the member counts as paused: 200 ms.
constexpr uint32_t kPausedAfterTicks = 10;
// An agreement is taken over once this many blocks in a row found it. Changes that two members make at
// once reach their blocks up to a block apart, and each other member reads each of them up to a block
// later: what one of them alone gives stands for at most two blocks.
constexpr uint32_t kBlocksToStand = 3;
// Values within this of one another are the same setting: the parameters' steps are 0.1 dB.
constexpr double kSameValue = 0.001;

// A float's bits in the low half of a word, `above` in the high half.
uint64_t FloatBits(float value, uint32_t above) noexcept
{
  return uint64_t{above} << 32 | std::bit_cast<uint32_t>(value);
}
float LowFloat(uint64_t word) noexcept
{
  return std::bit_cast<float>(static_cast<uint32_t>(word));
}
} // namespace

LinkedSettings::LinkedSettings() noexcept
{
  WritePublished({});
}

void LinkedSettings::RaiseAtLeast(std::atomic<uint64_t>& revision, uint64_t atLeast) noexcept
{
  uint64_t current = revision.load(std::memory_order_relaxed);
  while (current < atLeast && !revision.compare_exchange_weak(current, atLeast, std::memory_order_acq_rel,
                                                              std::memory_order_relaxed))
  {
  }
}

bool LinkedSettings::TakenOverLately(int index, float value) const noexcept
{
  const uint32_t now = mIdleTicks.load(std::memory_order_relaxed);
  for (const std::atomic<uint64_t>& entry : mTakenOver[static_cast<size_t>(index)])
  {
    const uint64_t word = entry.load(std::memory_order_acquire);
    const uint32_t tickPlusOne = static_cast<uint32_t>(word >> 32);
    if (tickPlusOne == 0 || now - (tickPlusOne - 1) > kRememberTicks) continue;
    if (std::fabs(double{LowFloat(word)} - value) < kSameValue) return true;
  }
  return false;
}

std::optional<uint64_t> LinkedSettings::Raise(int paramIdx, double value) noexcept
{
  const int index = IndexOf(paramIdx);
  if (index < 0) return std::nullopt;
  // The audio thread writes the agreement only briefly: a reader on another thread soon finds it whole.
  Published group;
  while (!ReadPublished(group))
  {
  }
  // While a change is on its way into the agreement, the agreement read here is older than it, and a
  // value back at the older one is a change all the same.
  const bool changeOnItsWay = group.edits != mEditCount.load(std::memory_order_acquire);
  const double agreed = group.agreed.values[static_cast<size_t>(index)];
  // A NaN on either side compares false and changes nothing.
  if (!(changeOnItsWay || std::fabs(value - agreed) > 0.05) || std::isnan(value) ||
      TakenOverLately(index, static_cast<float>(value)))
    return std::nullopt;
  // Both threads raise the revision: an atomic maximum.
  uint64_t current = mSettingsRevision.load(std::memory_order_relaxed);
  uint64_t raised = 0;
  do
  {
    raised = std::max(current, group.agreed.revision) + 1;
  } while (!mSettingsRevision.compare_exchange_weak(current, raised, std::memory_order_acq_rel,
                                                    std::memory_order_relaxed));
  // The value, then its bit, then the count: a block that has read the count finds the bits of every
  // change it counts, and with each bit its value.
  mEditValues[static_cast<size_t>(index)].store(static_cast<float>(value), std::memory_order_relaxed);
  mPendingEdits.fetch_or(1u << index, std::memory_order_release);
  mEditCount.fetch_add(1, std::memory_order_release);
  return raised;
}

void LinkedSettings::MarkPaused() noexcept
{
  mPaused.store(true, std::memory_order_release);
}

LinkedSettings::Settings LinkedSettings::TakeEdits() noexcept
{
  const uint64_t edits = mEditCount.load(std::memory_order_acquire);
  const uint32_t pending = mPendingEdits.exchange(0, std::memory_order_acq_rel);
  if (pending != 0)
  {
    // The group's agreement with the local changes in place of the settings they changed, under a
    // revision past every one seen.
    Settings next = mLastAgreed;
    for (int i = 0; i < kCount; ++i)
      if ((pending & (1u << i)) != 0)
        next.values[static_cast<size_t>(i)] =
            mEditValues[static_cast<size_t>(i)].load(std::memory_order_relaxed);
    next.revision = std::max(
        {mSettingsRevision.load(std::memory_order_acquire), mLastAgreed.revision + 1, mOwn.revision + 1});
    RaiseAtLeast(mSettingsRevision, next.revision);
    mOwn = next;
  }
  else if (mBlocksAlike >= kBlocksToStand && mLastAgreed.revision >= mOwn.revision)
  {
    // The group's agreement, once it stands: newer, or another member's at the same revision from a
    // lower slot (it counts the own settings, so it is never older than them). A member that followed
    // one of two changes meeting while it showed alone would carry it into the lowest-slot rule at
    // that revision under its own slot, and could turn the group back to it.
    mOwn = mLastAgreed;
    RaiseAtLeast(mSettingsRevision, mOwn.revision);
  }
  mTakenEdits = edits;
  return mOwn;
}

void LinkedSettings::Publish(const Settings& agreed) noexcept
{
  mBlocksAlike = agreed == mLastPublished ? std::min(mBlocksAlike + 1, kBlocksToStand) : 1u;
  mLastPublished = agreed;
  mLastAgreed = agreed;
  mPublishedOnce = true;
  WritePublished({agreed, mTakenEdits, mBlocksAlike});
}

void LinkedSettings::WritePublished(const Published& published) noexcept
{
  const Values& v = published.agreed.values;
  mPublished.Write({published.agreed.revision, FloatBits(v[0], std::bit_cast<uint32_t>(v[1])),
                    FloatBits(v[2], published.blocks), published.edits});
}

bool LinkedSettings::ReadPublished(Published& out) const noexcept
{
  decltype(mPublished)::Words words;
  if (!mPublished.Read(words)) return false;
  out.agreed.revision = words[0];
  out.agreed.values = {LowFloat(words[1]), LowFloat(words[1] >> 32), LowFloat(words[2])};
  out.blocks = static_cast<uint32_t>(words[2] >> 32);
  out.edits = words[3];
  return true;
}

std::optional<LinkedSettings::Settings> LinkedSettings::Adopt() noexcept
{
  const uint32_t tick = mIdleTicks.load(std::memory_order_relaxed) + 1;
  mIdleTicks.store(tick, std::memory_order_relaxed);

  const uint32_t sequence = mPublished.sequence.load(std::memory_order_relaxed);
  mTicksWithoutBlock = sequence == mLastSequence ? mTicksWithoutBlock + 1 : 0;
  mLastSequence = sequence;
  if (mTicksWithoutBlock >= kPausedAfterTicks) MarkPaused();

  Published seen;
  if (!ReadPublished(seen) || seen.blocks < kBlocksToStand || seen.agreed == mAdopted ||
      seen.edits != mEditCount.load(std::memory_order_acquire))
    return std::nullopt;

  mAdopted = seen.agreed;
  RaiseAtLeast(mSettingsRevision, seen.agreed.revision);
  // Remembered before the host hears of them: its echo, and the parameter change that taking them over
  // makes, are no local changes.
  for (int i = 0; i < kCount; ++i)
    mTakenOver[static_cast<size_t>(i)][static_cast<size_t>(mNextRemembered)].store(
        FloatBits(seen.agreed.values[static_cast<size_t>(i)], tick + 1), std::memory_order_release);
  mNextRemembered = (mNextRemembered + 1) % kRemembered;
  return seen.agreed;
}

} // namespace kestrovanmixer::plugin
