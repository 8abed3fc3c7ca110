#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace kestrovanmixer::dsp
{

// A block of words (32 or 64 bits each) with one writer and any number of lock-free readers,
// guarded by a 32-bit sequence counter that is odd while a write is under way.
//
// Every word is an atomic so that a reader racing the writer is defined behaviour. The writer
// stores the odd counter, then each data word with release (so no data store can become visible
// before the odd counter), then the even counter with release. The reader loads the counter and
// each data word with acquire (so its second counter load cannot move before any data load),
// then compares the counter. On x86-64 every one of these is a plain move. Fences would do the
// same, but GCC does not support them under ThreadSanitizer.
template <typename Word, std::size_t N>
struct SequencedBlock
{
  using Words = std::array<Word, N>;
  static_assert(std::atomic<uint32_t>::is_always_lock_free && std::atomic<Word>::is_always_lock_free);

  // Readers give up after this many torn or busy attempts and skip the block for the pass. A write is
  // a dozen stores, and hosts that process tracks on several threads run members side by side, one
  // writing while another reads: a reader that gave up at once would often leave a member out of its
  // pass (and a change built on that pass would miss the member's). So it waits a write out, briefly:
  // a writer stalled mid-write costs each reader a few microseconds at most.
  static constexpr int kReadAttempts = 64;

  std::atomic<uint32_t> sequence{0};
  std::array<std::atomic<Word>, N> words{};

  // Only the block's single writer calls this; wait-free.
  void Write(const Words& data) noexcept
  {
    const uint32_t s = sequence.load(std::memory_order_relaxed);
    sequence.store(s + 1, std::memory_order_relaxed);
    StoreAll(data, std::make_index_sequence<N>{});
    sequence.store(s + 2, std::memory_order_release);
  }

  // Any thread; wait-free. False when every attempt met a write under way.
  bool Read(Words& out) const noexcept
  {
    for (int attempt = 0; attempt < kReadAttempts; ++attempt)
    {
      const uint32_t s1 = sequence.load(std::memory_order_acquire);
      if (s1 & 1u)
      {
        Pause();
        continue;
      }
      LoadAll(out, std::make_index_sequence<N>{});
      if (sequence.load(std::memory_order_relaxed) == s1) return true;
    }
    return false;
  }

private:
  // Tells the core that this is a wait on another core's write.
  static void Pause() noexcept
  {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
  }
  // Every word in order, written out rather than looped, since compilers keep loops over atomics.
  template <std::size_t... I>
  void StoreAll(const Words& data, std::index_sequence<I...>) noexcept
  {
    (words[I].store(data[I], std::memory_order_release), ...);
  }
  template <std::size_t... I>
  void LoadAll(Words& out, std::index_sequence<I...>) const noexcept
  {
    ((out[I] = words[I].load(std::memory_order_acquire)), ...);
  }
};

} // namespace kestrovanmixer::dsp
