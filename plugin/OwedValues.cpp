/*
 * Keeps a ring of values packed with their audio-clock time, addressed by three counters that only
 * grow: the head written by Add, the tail moved by Consume and Trim, and the wall-clock mark moved
 * by LapseByWallClock. The first owed index is the larger of tail and mark, so either thread frees
 * room without writing the other's counter. Add makes room by the wall clock only when the ring is
 * full, and drops the value if it is still full.
 */
#include "plugin/OwedValues.h"

#include "dsp/PackedWord.h"

using kestrovanmixer::dsp::HighHalf;
using kestrovanmixer::dsp::LowFloat;
using kestrovanmixer::dsp::PackWord;

namespace kestrovanmixer::plugin
{

bool OwedValues::Lapsed(uint64_t entry, uint32_t audioMs) noexcept
{
  // Unsigned subtraction gives the elapsed time across a wrap of the millisecond clock: crossed at
  // 4294967000, now 704, gives 1000, which is not past 2000.
  return audioMs - HighHalf(entry) > kLapseMs;
}

uint64_t OwedValues::FirstOwed() const noexcept
{
  const uint64_t tail = mTail.load(std::memory_order_acquire);
  const uint64_t lapsedBefore = mLapsedBefore.load(std::memory_order_acquire);
  return tail > lapsedBefore ? tail : lapsedBefore;
}

void OwedValues::Add(float value, uint32_t audioMs, Clock::time_point now) noexcept
{
  const uint64_t head = mHead.load(std::memory_order_relaxed);
  // With head 512 and nothing freed the ring is full, so lapsed entries are freed by the wall
  // clock first.
  if (head - FirstOwed() >= kCapacity) LapseByWallClock(now);
  if (head - FirstOwed() >= kCapacity) return;
  // Release: a reader that finds this entry in a room freed by the wall clock also finds it freed.
  mEntries[head % kCapacity].store(PackWord(value, audioMs), std::memory_order_release);
  mCrossedAt[head % kCapacity] = now;
  mHead.store(head + 1, std::memory_order_release);
}

std::optional<float> OwedValues::Newest(uint32_t audioMs) const noexcept
{
  const uint64_t head = mHead.load(std::memory_order_relaxed);
  // The newest entry is already behind the first owed index when it has been taken back or has
  // lapsed.
  if (head == 0 || head - 1 < FirstOwed()) return std::nullopt;
  const uint64_t entry = mEntries[(head - 1) % kCapacity].load(std::memory_order_relaxed);
  if (Lapsed(entry, audioMs)) return std::nullopt;
  return LowFloat(entry);
}

void OwedValues::LapseByWallClock(Clock::time_point now) noexcept
{
  const uint64_t head = mHead.load(std::memory_order_relaxed);
  uint64_t first = FirstOwed();
  const auto lapse =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kLapseSeconds));
  // Entries crossed in order, so the scan stops at the first one still within the lapse time.
  while (first < head && now - mCrossedAt[first % kCapacity] > lapse)
    ++first;
  // The mark only moves forward.
  if (first > mLapsedBefore.load(std::memory_order_relaxed))
    mLapsedBefore.store(first, std::memory_order_release);
}

bool OwedValues::Consume(float value) noexcept
{
  const uint64_t head = mHead.load(std::memory_order_acquire);
  for (uint64_t i = FirstOwed(); i < head; ++i)
  {
    const uint64_t entry = mEntries[i % kCapacity].load(std::memory_order_acquire);
    // Lapsed by the wall clock meanwhile: its room may hold a newer value already.
    if (const uint64_t first = FirstOwed(); i < first)
    {
      // ++i then lands on the new first owed index.
      i = first - 1;
      continue;
    }
    if (!Same(LowFloat(entry), value)) continue;
    // Moving the tail past the match also takes back every earlier entry that did not match.
    mTail.store(i + 1, std::memory_order_release);
    return true;
  }
  return false;
}

void OwedValues::Trim(uint32_t audioMs) noexcept
{
  const uint64_t head = mHead.load(std::memory_order_acquire);
  uint64_t first = FirstOwed();
  // Values cross in order: what has lapsed comes first.
  while (first < head && Lapsed(mEntries[first % kCapacity].load(std::memory_order_acquire), audioMs))
    ++first;
  // The tail is never set back, even if Consume moved it further meanwhile.
  if (first > mTail.load(std::memory_order_relaxed)) mTail.store(first, std::memory_order_release);
}

} // namespace kestrovanmixer::plugin
