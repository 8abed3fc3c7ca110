#include "plugin/LinkedSettings.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace kestrovanmixer::plugin
{

namespace
{
// An agreement is taken over once this many blocks in a row found it. Changes that two members make at
// once reach their blocks up to a block apart, and each other member reads each of them up to a block
// later: what one of them alone gives stands for at most two blocks.
constexpr uint32_t kBlocksToStand = 3;
// A float's bits in the low half of a word, `above` in the high half.
uint64_t FloatBits(float value, uint32_t above) noexcept
{
  return uint64_t{above} << 32 | std::bit_cast<uint32_t>(value);
}
float LowFloat(uint64_t word) noexcept
{
  return std::bit_cast<float>(static_cast<uint32_t>(word));
}
uint32_t High(uint64_t word) noexcept
{
  return static_cast<uint32_t>(word >> 32);
}
size_t At(int index) noexcept
{
  return static_cast<size_t>(index);
}
} // namespace

LinkedSettings::LinkedSettings() noexcept
{
  for (int i = 0; i < kCount; ++i)
  {
    mHeld[At(i)].store(kDefaults[At(i)], std::memory_order_relaxed);
    mHostHolds[At(i)].store(kDefaults[At(i)], std::memory_order_relaxed);
  }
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

LinkedSettings::Outcome LinkedSettings::Receive(int paramIdx, double value, Source source) noexcept
{
  const int index = IndexOf(paramIdx);
  // A NaN is no value at all.
  if (index < 0 || std::isnan(value)) return {};
  const float v = static_cast<float>(value);
  const float held = mHeld[At(index)].exchange(v, std::memory_order_acq_rel);
  std::atomic<float>& hostHolds = mHostHolds[At(index)];
  const bool toldByOutput = mToldByOutput[At(index)].exchange(false, std::memory_order_acq_rel);
  switch (source)
  {
  case Source::kProcessCall:
    if (mOwed[At(index)].Consume(v, AudioMs()))
    {
      // Sent back after the host was told a newer value: the parameter keeps the newer one.
      const float newer = hostHolds.load(std::memory_order_acquire);
      if (Same(newer, v)) return {};
      mHeld[At(index)].store(newer, std::memory_order_release);
      return {std::nullopt, newer};
    }
    // A host hands back what it holds to the controller alone: a value it held before a take-over that
    // has not reached it yet is its user's or its automation's here.
    [[fallthrough]];
  case Source::kMember:
    // The host has the value now: a process call's from itself, the member's own through the edit that
    // follows or by reading the parameters a state set.
    hostHolds.store(v, std::memory_order_release);
    if (Same(held, v)) return {};
    break;
  case Source::kHostControl:
  {
    const float had = hostHolds.exchange(v, std::memory_order_acq_rel);
    if (Same(had, v) && !Same(held, v))
    {
      // The host hands back what it holds while a take-over has not reached it yet (it will, with the
      // next process call): the parameter keeps the take-over.
      mHeld[At(index)].store(held, std::memory_order_release);
      return {std::nullopt, held};
    }
    if (Same(had, v) || Same(held, v)) return {};
    // The host's own control reaches the processor too, in a process call.
    mOwed[At(index)].Add(v, AudioMs(), OwedValues::Clock::now());
    break;
  }
  }
  return {RaiseFor(index, v), std::nullopt, source == Source::kProcessCall && toldByOutput};
}

void LinkedSettings::Told(int paramIdx, float value, bool throughEdit) noexcept
{
  const int index = IndexOf(paramIdx);
  if (index < 0) return;
  if (throughEdit) mOwed[At(index)].Add(value, AudioMs(), OwedValues::Clock::now());
  mHostHolds[At(index)].store(value, std::memory_order_release);
  mToldByOutput[At(index)].store(!throughEdit, std::memory_order_release);
}

std::optional<uint64_t> LinkedSettings::RaiseFor(int index, float value) noexcept
{
  // The audio thread writes the agreement only briefly: a reader on another thread soon finds it whole.
  Published group;
  while (!ReadPublished(group))
  {
  }
  // While a change is on its way into the agreement, the agreement read here is older than it, and a
  // value back at the older one is a change all the same.
  const bool changeOnItsWay = group.edits != mEditCount.load(std::memory_order_acquire);
  if (!changeOnItsWay && Same(group.agreed.values[At(index)], value)) return std::nullopt;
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
  mEditValues[At(index)].store(value, std::memory_order_relaxed);
  mPendingEdits.fetch_or(1u << index, std::memory_order_release);
  mEditCount.fetch_add(1, std::memory_order_release);
  return raised;
}

LinkedSettings::Settings LinkedSettings::TakeEdits(uint64_t edits, uint32_t pending) noexcept
{
  if (pending != 0)
  {
    // The group's agreement with the changes in place of the settings they changed, under a revision
    // past every one seen.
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

void LinkedSettings::AdvanceClock(int frames, double sampleRate) noexcept
{
  if (!(sampleRate > 0.0) || frames <= 0) return;
  mAudioMsFraction += 1000.0 * frames / sampleRate;
  const double whole = std::floor(mAudioMsFraction);
  mAudioMsFraction -= whole;
  const uint32_t audioMs = AudioMs() + static_cast<uint32_t>(whole);
  mAudioMs.store(audioMs, std::memory_order_relaxed);
  for (OwedValues& owed : mOwed)
    owed.Trim(audioMs);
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
  out.blocks = High(words[2]);
  out.edits = words[3];
  return true;
}

std::optional<LinkedSettings::Standing> LinkedSettings::StandingAgreement() const noexcept
{
  Published seen;
  if (!ReadPublished(seen) || seen.blocks < kBlocksToStand ||
      seen.edits != mEditCount.load(std::memory_order_acquire))
    return std::nullopt;
  return Standing{seen.agreed, seen.edits};
}

bool LinkedSettings::TakeOver(int index, float value, double shown, const Standing& standing) noexcept
{
  // A host's change is counted before its parameter takes it: read after the parameter, the count tells
  // whether the value shown is one.
  if (mEditCount.load(std::memory_order_acquire) != standing.edits ||
      !Same(shown, mHeld[At(index)].load(std::memory_order_acquire)))
    return false;
  if (const std::optional<float> owed = mOwed[At(index)].Newest(AudioMs()); owed && Same(*owed, value))
    return false;
  // Before the host hears of it: a value sent back may come at once, on another thread.
  mHeld[At(index)].store(value, std::memory_order_release);
  return true;
}

void LinkedSettings::LapseOwedValues() noexcept
{
  const OwedValues::Clock::time_point now = OwedValues::Clock::now();
  for (OwedValues& owed : mOwed)
    owed.LapseByWallClock(now);
}

} // namespace kestrovanmixer::plugin
