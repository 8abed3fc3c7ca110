#pragma once
// The values a host owes a member's processor for one linked setting. A VST3 host sends every value
// it is told through an edit back to the processor in a process call, and so it does with the changes
// of its own control that reach the controller first; hosts return them in the order they crossed,
// sometimes late, several at once or only the last of them. A value that comes back takes itself and
// every value owed before it; what is owed for longer than kLapseSeconds lapses.
//
// One writer (the host's user-interface thread; the plug-in serialises its entry points there) and one
// reader (the audio thread, in process calls), lock-free and without allocation.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

namespace kestrovanmixer::plugin
{

class OwedValues
{
public:
  using Clock = std::chrono::steady_clock;
  // How long a host may take to send a value back: far longer than any host takes, by the audio
  // clock (frames processed) and by the wall clock alike, so that neither a stalled timer nor stopped
  // audio keeps a value owed.
  static constexpr double kLapseSeconds = 2.0;
  // More than a host can owe within kLapseSeconds: an idle tick's take-over every 20 ms and a control
  // dragged at the rate of mouse events. Should more be owed, the newest is not kept.
  static constexpr uint64_t kCapacity = 512;

  // Values of a linked setting this close are one value: the parameters' steps are 0.1 dB.
  static bool Same(double a, double b) noexcept { return a - b < 0.001 && b - a < 0.001; }

  // Writer: `value` crossed to the host at `audioMs` on the member's audio clock and `now`. What has
  // lapsed by the wall clock frees its room, also while no audio runs to take values back.
  void Add(float value, uint32_t audioMs, Clock::time_point now) noexcept;
  // Writer: the newest value still owed.
  std::optional<float> Newest(uint32_t audioMs) const noexcept;
  // Writer, every idle tick: what has been owed longer than kLapseSeconds by the wall clock lapses.
  void LapseByWallClock(Clock::time_point now) noexcept;

  // Reader: whether `value` is owed; it is taken back, with every value owed before it. Nothing owed has
  // lapsed by the audio clock: Trim ran with the clock's present reading, as the last block advanced it.
  bool Consume(float value) noexcept;
  // Reader, every block: frees what has lapsed, so that a host which returns nothing leaves room.
  void Trim(uint32_t audioMs) noexcept;

private:
  static constexpr uint32_t kLapseMs = static_cast<uint32_t>(kLapseSeconds * 1000.0);
  static bool Lapsed(uint64_t entry, uint32_t audioMs) noexcept;
  // The first index the reader still looks at.
  uint64_t FirstOwed() const noexcept;

  // Each entry: the value in the low half, the audio clock in milliseconds when it crossed in the high.
  std::array<std::atomic<uint64_t>, kCapacity> mEntries{};
  // Indices that only grow: the next to write (writer), the first not yet taken back (reader), and the
  // first that has not lapsed by the wall clock (writer).
  std::atomic<uint64_t> mHead{0};
  std::atomic<uint64_t> mTail{0};
  std::atomic<uint64_t> mLapsedBefore{0};
  // Writer only: when each entry crossed.
  std::array<Clock::time_point, kCapacity> mCrossedAt{};

  static_assert(std::atomic<uint64_t>::is_always_lock_free);
};

} // namespace kestrovanmixer::plugin
