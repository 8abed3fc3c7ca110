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
constexpr uint32_t kEchoMs = static_cast<uint32_t>(LinkedSettings::kEchoSeconds * 1000.0);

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
} // namespace

LinkedSettings::LinkedSettings() noexcept
{
  for (int i = 0; i < kCount; ++i)
    mHeld[static_cast<size_t>(i)].store(kDefaults[static_cast<size_t>(i)], std::memory_order_relaxed);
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

bool LinkedSettings::Lapsed(const SentValue& sent) const noexcept
{
  return mAudioMs.load(std::memory_order_relaxed) - sent.audioMs.load(std::memory_order_relaxed) > kEchoMs;
}

bool LinkedSettings::ConsumeSent(int index, float value) noexcept
{
  auto& sentValues = mSent[static_cast<size_t>(index)];
  for (SentValue& sent : sentValues)
  {
    uint64_t word = sent.word.load(std::memory_order_acquire);
    if (High(word) == 0 || !Same(LowFloat(word), value) || Lapsed(sent)) continue;
    if (!sent.word.compare_exchange_strong(word, 0, std::memory_order_acq_rel)) continue;
    // A host returns what it was given in order: the values sent before this one will not come back.
    for (SentValue& earlier : sentValues)
    {
      uint64_t earlierWord = earlier.word.load(std::memory_order_acquire);
      if (High(earlierWord) != 0 && High(earlierWord) < High(word))
        earlier.word.compare_exchange_strong(earlierWord, 0, std::memory_order_acq_rel);
    }
    return true;
  }
  return false;
}

void LinkedSettings::ForgetSent(int index) noexcept
{
  for (SentValue& sent : mSent[static_cast<size_t>(index)])
    sent.word.store(0, std::memory_order_release);
}

std::optional<uint64_t> LinkedSettings::Raise(int paramIdx, double value, bool inProcessCall) noexcept
{
  const int index = IndexOf(paramIdx);
  // A NaN is no value at all.
  if (index < 0 || std::isnan(value)) return std::nullopt;
  const float held =
      mHeld[static_cast<size_t>(index)].exchange(static_cast<float>(value), std::memory_order_acq_rel);
  if ((inProcessCall && ConsumeSent(index, static_cast<float>(value))) || Same(held, value))
    return std::nullopt;
  // The user's own change: a value sent before it that comes back now is the user's too.
  ForgetSent(index);

  // The audio thread writes the agreement only briefly: a reader on another thread soon finds it whole.
  Published group;
  while (!ReadPublished(group))
  {
  }
  // While a change is on its way into the agreement, the agreement read here is older than it, and a
  // value back at the older one is a change all the same.
  const bool changeOnItsWay = group.edits != mEditCount.load(std::memory_order_acquire);
  if (!changeOnItsWay && Same(group.agreed.values[static_cast<size_t>(index)], value)) return std::nullopt;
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
  mAudioMs.store(mAudioMs.load(std::memory_order_relaxed) + static_cast<uint32_t>(whole),
                 std::memory_order_relaxed);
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

std::optional<LinkedSettings::Settings> LinkedSettings::StandingAgreement() noexcept
{
  // Values whose return the host owes for too long lapse here too: the audio clock stops with the audio.
  const auto now = std::chrono::steady_clock::now();
  for (int i = 0; i < kCount; ++i)
    for (int k = 0; k < kSentKept; ++k)
      if (now - mSentAt[static_cast<size_t>(i)][static_cast<size_t>(k)] >
          std::chrono::duration<double>(kEchoSeconds))
        mSent[static_cast<size_t>(i)][static_cast<size_t>(k)].word.store(0, std::memory_order_release);

  Published seen;
  if (!ReadPublished(seen) || seen.blocks < kBlocksToStand ||
      seen.edits != mEditCount.load(std::memory_order_acquire))
    return std::nullopt;
  RaiseAtLeast(mSettingsRevision, seen.agreed.revision);
  return seen.agreed;
}

bool LinkedSettings::TakeOver(int index, float value) noexcept
{
  auto& sentValues = mSent[static_cast<size_t>(index)];
  SentValue* oldest = &sentValues[0];
  const SentValue* newest = &sentValues[0];
  for (SentValue& sent : sentValues)
  {
    const uint32_t order = High(sent.word.load(std::memory_order_acquire));
    if (order < High(oldest->word.load(std::memory_order_relaxed))) oldest = &sent;
    if (order > High(newest->word.load(std::memory_order_relaxed))) newest = &sent;
  }
  const uint64_t last = newest->word.load(std::memory_order_acquire);
  if (High(last) != 0 && Same(LowFloat(last), value) && !Lapsed(*newest)) return false;
  // Remembered before the host hears of it: its return may come at once, on any thread.
  mHeld[static_cast<size_t>(index)].store(value, std::memory_order_release);
  oldest->audioMs.store(mAudioMs.load(std::memory_order_relaxed), std::memory_order_relaxed);
  mSentAt[static_cast<size_t>(index)][static_cast<size_t>(oldest - sentValues.data())] =
      std::chrono::steady_clock::now();
  oldest->word.store(FloatBits(value, mNextSent++), std::memory_order_release);
  return true;
}

} // namespace kestrovanmixer::plugin
