#pragma once
// The settings a group agrees on (Range, Ride and Target) as one member links its own to the
// group's. Local changes raise the member's revision; the audio thread decides, block by block, what
// the member publishes in its slot and hands the group's agreement to the user-interface thread, which
// takes it over as host edits once it stands.
//
// A member only ever publishes values it has seen: the group's agreed ones, with its own local changes
// in place of the settings they changed. After a pause in processing (the host's bypass, processing
// stopped, prefetch blocks, or no blocks at all for a while) what it saw may be old, so its next block
// first reads the group's present agreement.

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

#include "dsp/SequencedBlock.h"
#include "plugin/Parameters.h"

class KestrovanMixerProbe;
class LinkedSettingsProbe;

namespace kestrovanmixer::plugin
{

class LinkedSettings
{
public:
  // Range, Ride and Target, in that order.
  static constexpr int kCount = 3;
  using Values = std::array<float, kCount>;
  static constexpr Values kDefaults{10.f, 0.f, -20.f};

  // What a member publishes, and what the group agrees on: a revision and its values.
  struct Settings
  {
    uint64_t revision = 0;
    Values values = kDefaults;
    bool operator==(const Settings&) const = default;
  };

  // The place of a linked setting in Values, or -1.
  static constexpr int IndexOf(int paramIdx)
  {
    return paramIdx == kParamRange ? 0 : paramIdx == kParamRide ? 1 : paramIdx == kParamTarget ? 2 : -1;
  }
  static constexpr bool IsLinked(int paramIdx) { return IndexOf(paramIdx) >= 0; }

  LinkedSettings() noexcept;

  // Any thread (the audio thread for host automation): the parameter of a linked setting now holds
  // `value`. A value within 0.05 of the group's (unless a change of this member is on its way into the
  // group's), or one this member took over from the group lately (a host sends the edits it was given
  // back through the process call, and by then the group may have moved on), is no local change.
  // Otherwise the own revision rises past itself and the group's, and the next block publishes the
  // change. The raised revision, or nothing.
  std::optional<uint64_t> Raise(int paramIdx, double value) noexcept;

  // Any thread but the audio thread during a block: what the member saw of the group may be old by
  // the time its next block runs.
  void MarkPaused() noexcept;

  // Audio thread, before each block the core runs (with the member's own Bypass on or off): what the
  // member publishes in that block. After a pause, what the member saw of the group may be old:
  // `readAgreement(own)` then reads the group's present agreement from the table, the own settings
  // counting as the own slot's, before anything is published. A member's first block has seen
  // nothing: its settings are its own, loaded or at their defaults, and go out under their own
  // revision, so that members loaded together meet at one revision and the lowest slot wins wherever
  // they start.
  template <typename ReadAgreement>
  Settings Prepare(ReadAgreement&& readAgreement) noexcept
  {
    if (mPaused.exchange(false, std::memory_order_acq_rel) && mPublishedOnce)
      mLastAgreed = readAgreement(mOwn);
    return TakeEdits();
  }
  // Audio thread, after that block: the group's agreement as the core found it.
  void Publish(const Settings& agreed) noexcept;

  // User-interface thread, once per idle tick: the agreement to take over as host edits, or nothing.
  // An agreement is taken over once, when three blocks in a row found it (of two changes made at once,
  // the first may show alone for a block or two; only what stands counts) and no local change is on
  // its way into it.
  std::optional<Settings> Adopt() noexcept;

private:
  friend class ::KestrovanMixerProbe;
  friend class ::LinkedSettingsProbe;

  // The agreement with what the user-interface thread needs to judge it.
  struct Published
  {
    Settings agreed;
    uint64_t edits = 0;  // the local changes the block had taken in
    uint32_t blocks = 0; // the blocks in a row that found this agreement
  };
  Settings TakeEdits() noexcept;
  void WritePublished(const Published& published) noexcept;
  bool ReadPublished(Published& out) const noexcept;
  bool TakenOverLately(int index, float value) const noexcept;
  static void RaiseAtLeast(std::atomic<uint64_t>& revision, uint64_t atLeast) noexcept;

  // The own revision: raised by local changes on any thread, and by the agreement it follows.
  std::atomic<uint64_t> mSettingsRevision{0};
  // The local changes not yet published: their values, one bit per setting, and a count of all of
  // them. The values are the changes' own: a parameter may since have been set to a value the member
  // took over, which a host sent back late.
  std::array<std::atomic<float>, kCount> mEditValues{};
  std::atomic<uint32_t> mPendingEdits{0};
  std::atomic<uint64_t> mEditCount{0};
  std::atomic<bool> mPaused{false};

  // The agreement as the audio thread last published it: revision, Range and Ride, Target and the
  // blocks that found it, the local changes taken in.
  kestrovanmixer::dsp::SequencedBlock<uint64_t, 4> mPublished;

  // The values the user-interface thread took over lately, per setting: the value's bits and, above
  // them, the idle tick of the take-over plus one (0 for none).
  static constexpr int kRemembered = 4;
  static constexpr uint32_t kRememberTicks = 50; // 1 s of idle ticks: far longer than any host's echo
  std::array<std::array<std::atomic<uint64_t>, kRemembered>, kCount> mTakenOver{};
  std::atomic<uint32_t> mIdleTicks{0};

  // Audio thread only: what the member publishes, the agreement its blocks take changes into, and the
  // one it last published.
  Settings mOwn;
  Settings mLastAgreed;
  Settings mLastPublished;
  bool mPublishedOnce = false;
  uint64_t mTakenEdits = 0;
  uint32_t mBlocksAlike = 0;

  // User-interface thread only.
  Settings mAdopted;
  int mNextRemembered = 0;
  uint32_t mLastSequence = 0; // the publishing counter at the last idle tick
  uint32_t mTicksWithoutBlock = 0;

  static_assert(std::atomic<uint64_t>::is_always_lock_free && std::atomic<uint32_t>::is_always_lock_free);
};

} // namespace kestrovanmixer::plugin
