#pragma once
// A set of parameter indices that any thread may add to and take from, lock-free and without
// allocation: one bit per parameter.

#include <atomic>
#include <cstdint>
#include <memory>

namespace iplug
{

class AtomicParamSet
{
public:
  // Allocates; indices from 0 to count - 1.
  explicit AtomicParamSet(int count)
      : mWordCount(count > 0 ? (count + 63) / 64 : 0), mWords(new std::atomic<uint64_t>[mWordCount]())
  {
  }

  // Any thread, wait-free; an index out of range does nothing. Add publishes what the caller wrote
  // before it to the thread that takes the index.
  void Add(int index) noexcept
  {
    if (InRange(index)) mWords[index / 64].fetch_or(Bit(index), std::memory_order_release);
  }
  void Remove(int index) noexcept
  {
    if (InRange(index)) mWords[index / 64].fetch_and(~Bit(index), std::memory_order_relaxed);
  }

  // Any thread, wait-free: takes every index out and calls use(index) for each, in order. An index
  // whose use answers false goes back in. Each index added goes to exactly one taker.
  template <typename Use>
  void TakeEach(Use use) noexcept
  {
    for (int w = 0; w < mWordCount; ++w)
    {
      uint64_t taken = mWords[w].exchange(0, std::memory_order_acq_rel);
      for (int b = 0; taken != 0; ++b, taken >>= 1)
        if ((taken & 1) != 0 && !use(w * 64 + b)) Add(w * 64 + b);
    }
  }

private:
  bool InRange(int index) const noexcept { return index >= 0 && index < mWordCount * 64; }
  static uint64_t Bit(int index) noexcept { return uint64_t(1) << (index % 64); }

  int mWordCount;
  std::unique_ptr<std::atomic<uint64_t>[]> mWords;
  static_assert(std::atomic<uint64_t>::is_always_lock_free);
};

} // namespace iplug
