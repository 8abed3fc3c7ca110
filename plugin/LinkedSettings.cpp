#include "plugin/LinkedSettings.h"

#include <algorithm>
#include <cmath>

#include "dsp/PackedWord.h"

using kestrovanmixer::dsp::HighFloat;
using kestrovanmixer::dsp::HighHalf;
using kestrovanmixer::dsp::LowFloat;
using kestrovanmixer::dsp::PackWord;

namespace kestrovanmixer::plugin
{

namespace
{
// An agreement is taken over once this many blocks in a row found it. Changes that two members make at
// once reach their blocks up to a block apart, and each other member reads each of them up to a block
// later: what one of them alone gives stands for at most two blocks.
constexpr uint32_t kBlocksToStand = 3;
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
  std::atomic<float>& record = mHeld[At(index)];
  std::atomic<float>& hostHolds = mHostHolds[At(index)];
  std::atomic<bool>& toldByOutput = mToldByOutput[At(index)];
  // What the parameter shows from now on, held before: none when it shows it already.
  const auto shows = [](float held, float now)
  { return Same(held, now) ? std::nullopt : std::optional(now); };
  switch (source)
  {
  case Source::kProcessCall:
    if (mOwed[At(index)].Consume(v))
    {
      // Sent back after the host was told a newer value: the parameter keeps the newer one.
      const float newer = hostHolds.load(std::memory_order_acquire);
      const float now = Same(newer, v) ? v : newer;
      return {std::nullopt, shows(record.exchange(now, std::memory_order_acq_rel), now)};
    }
    // A host hands back what it holds to the controller alone: a value it held before a take-over that
    // has not reached it yet is its user's or its automation's here.
    hostHolds.store(v, std::memory_order_release);
    if (const bool tellHost = toldByOutput.exchange(false, std::memory_order_acq_rel);
        !Same(record.exchange(v, std::memory_order_acq_rel), v))
      return {RaiseFor(index, v), v, tellHost};
    return {};
  case Source::kMember:
  {
    // The host has the value now, through the edit that follows or by reading the parameters a state set.
    hostHolds.store(v, std::memory_order_release);
    toldByOutput.store(false, std::memory_order_release);
    if (Same(record.exchange(v, std::memory_order_acq_rel), v)) return {};
    return {RaiseFor(index, v), std::nullopt};
  }
  case Source::kHostControl:
  {
    // A hand-back of what the host holds changes nothing: the parameter keeps a take-over the host has
    // not heard of yet (it will, with the next process call), and a telling again that is due stays.
    if (Same(hostHolds.exchange(v, std::memory_order_acq_rel), v)) return {};
    toldByOutput.store(false, std::memory_order_release);
    if (Same(record.exchange(v, std::memory_order_acq_rel), v)) return {};
    // The host's own control reaches the processor too, in a process call.
    mOwed[At(index)].Add(v, AudioMs(), OwedValues::Clock::now());
    return {RaiseFor(index, v), v};
  }
  }
  return {};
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
  mPublished.Write(
      {published.agreed.revision, PackWord(v[0], v[1]), PackWord(v[2], published.blocks), published.edits});
}

bool LinkedSettings::ReadPublished(Published& out) const noexcept
{
  decltype(mPublished)::Words words;
  if (!mPublished.Read(words)) return false;
  out.agreed.revision = words[0];
  out.agreed.values = {LowFloat(words[1]), HighFloat(words[1]), LowFloat(words[2])};
  out.blocks = HighHalf(words[2]);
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

bool LinkedSettings::MayTakeOver(int index, double value, double shown, const Standing& standing,
                                 float& held) const noexcept
{
  if (Same(shown, value)) return false;
  // A host's change is counted before its parameter takes it: read after the parameter, the count tells
  // whether the value shown is one.
  if (mEditCount.load(std::memory_order_acquire) != standing.edits) return false;
  held = mHeld[At(index)].load(std::memory_order_acquire);
  if (!Same(shown, held)) return false;
  const std::optional<float> owed = mOwed[At(index)].Newest(AudioMs());
  return !owed || !Same(*owed, value);
}

void LinkedSettings::RepairRecord(int index, double shown) noexcept
{
  std::optional<Disagreement>& last = mDisagreement[At(index)];
  float held = mHeld[At(index)].load(std::memory_order_acquire);
  if (Same(held, shown))
  {
    last.reset();
    return;
  }
  const Disagreement now{held, shown};
  if (last != now)
  {
    last = now;
    return;
  }
  // Only over the value read: a host's value landing now stays.
  mHeld[At(index)].compare_exchange_strong(held, static_cast<float>(shown), std::memory_order_acq_rel);
  last.reset();
}

void LinkedSettings::LapseOwedValues() noexcept
{
  const OwedValues::Clock::time_point now = OwedValues::Clock::now();
  for (OwedValues& owed : mOwed)
    owed.LapseByWallClock(now);
}

} // namespace kestrovanmixer::plugin
