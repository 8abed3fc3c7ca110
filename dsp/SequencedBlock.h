#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace kestrovanmixer::dsp
{

// A block of 32-bit words with one writer and any number of lock-free readers, guarded by a
// sequence counter that is odd while a write is under way.
//
// Every word is an atomic so that a reader racing the writer is defined behaviour. The writer
// stores the odd counter, then each data word with release (so no data store can become visible
// before the odd counter), then the even counter with release. The reader loads the counter and
// each data word with acquire (so its second counter load cannot move before any data load),
// then compares the counter. On x86-64 every one of these is a plain move. Fences would do the
// same, but GCC does not support them under ThreadSanitizer.
template <std::size_t N>
struct SequencedBlock
{
  using Words = std::array<uint32_t, N>;
  static_assert(std::atomic<uint32_t>::is_always_lock_free);

  // Readers give up after this many torn or busy attempts and skip the block for the pass.
  static constexpr int kReadAttempts = 4;

  std::atomic<uint32_t> sequence{0};
  std::array<std::atomic<uint32_t>, N> words{};

  // Only the block's single writer calls this; wait-free.
  void Write(const Words& data) noexcept
  {
    const uint32_t s = sequence.load(std::memory_order_relaxed);
    sequence.store(s + 1, std::memory_order_relaxed);
    for (std::size_t i = 0; i < N; ++i)
      words[i].store(data[i], std::memory_order_release);
    sequence.store(s + 2, std::memory_order_release);
  }

  // Any thread; wait-free. False when every attempt met a write under way.
  bool Read(Words& out) const noexcept
  {
    for (int attempt = 0; attempt < kReadAttempts; ++attempt)
    {
      const uint32_t s1 = sequence.load(std::memory_order_acquire);
      if (s1 & 1u) continue;
      for (std::size_t i = 0; i < N; ++i)
        out[i] = words[i].load(std::memory_order_acquire);
      if (sequence.load(std::memory_order_relaxed) == s1) return true;
    }
    return false;
  }
};

} // namespace kestrovanmixer::dsp
