#pragma once
// A wait-free single-producer single-consumer queue of trivially copyable records with a fixed
// capacity: one thread pushes (e.g. the audio thread), one other thread pops. A full queue drops the
// new record.

#include <array>
#include <atomic>
#include <cstddef>
#include <type_traits>

namespace iplug
{

template <typename T, size_t Capacity>
class IPlugQueue
{
  static_assert(std::is_trivially_copyable_v<T>);
  static_assert(Capacity >= 1);

public:
  // Producer thread. False when the queue is full.
  bool Push(const T& item) noexcept
  {
    const size_t write = mWrite.load(std::memory_order_relaxed);
    const size_t next = (write + 1) % kSlots;
    if (next == mRead.load(std::memory_order_acquire)) return false;
    mItems[write] = item;
    mWrite.store(next, std::memory_order_release);
    return true;
  }

  // Consumer thread. False when the queue is empty.
  bool Pop(T& item) noexcept
  {
    const size_t read = mRead.load(std::memory_order_relaxed);
    if (read == mWrite.load(std::memory_order_acquire)) return false;
    item = mItems[read];
    mRead.store((read + 1) % kSlots, std::memory_order_release);
    return true;
  }

  // Either thread; a snapshot.
  size_t ElementsAvailable() const noexcept
  {
    const size_t write = mWrite.load(std::memory_order_acquire);
    const size_t read = mRead.load(std::memory_order_acquire);
    return (write + kSlots - read) % kSlots;
  }

private:
  static constexpr size_t kSlots = Capacity + 1;
  std::array<T, kSlots> mItems{};
  alignas(64) std::atomic<size_t> mWrite{0};
  alignas(64) std::atomic<size_t> mRead{0};
  static_assert(std::atomic<size_t>::is_always_lock_free);
};

} // namespace iplug
