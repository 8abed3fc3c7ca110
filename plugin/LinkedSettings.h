#pragma once
// The settings a group agrees on (Range, Ride and Target) as one member links its own to the
// group's. A user's change of one of them raises the member's revision and reaches the group with the
// member's next block; the audio thread decides, block by block, what the member publishes in its slot
// and hands the group's agreement to the user-interface thread, which makes the member's parameters
// show it once it stands.
//
// A member only ever publishes values it has seen: the group's agreed ones, with its own changes in
// place of the settings they changed. The block that takes changes in reads the group's present
// agreement first, not what its last block found: a change another member took in since (in the same
// round of the host's blocks, or while this member was left out: prefetch, processing stopped, no
// calls at all) is then built on, so that changes made a block or more apart come in order.
//
// Taking the group's values over is no change of the member's own, nor is the host's return of a value
// it was given so: each value sent to the host is remembered until the host returns it, a change of
// the user's own comes in, or two seconds have passed.

#include <array>
#include <atomic>
#include <chrono>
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
  // How long a value sent to the host waits for the host's return: far longer than any host takes.
  static constexpr double kEchoSeconds = 2.0;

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
  // Values this close are one value: the parameters' steps are 0.1 dB.
  static bool Same(double a, double b) noexcept { return a - b < 0.001 && b - a < 0.001; }

  LinkedSettings() noexcept;

  // Any thread (the audio thread for host automation): the parameter of a linked setting now holds
  // `value`, which came `inProcessCall` or by another way (the host's own control, the editor, a
  // state). The host returns the edits it was told of through its process calls, as VST3 has it: there
  // a value that this member's take-over sent is none of the member's changes. Neither is a value the
  // parameter held already, nor one the group agrees on while no change of the member's is on its way.
  // Anything else is the user's change: the own revision rises past itself and the group's, and the next
  // block publishes it. The raised revision, or nothing.
  std::optional<uint64_t> Raise(int paramIdx, double value, bool inProcessCall) noexcept;

  // Audio thread, before each block the core runs (with the member's own Bypass on or off): what the
  // member publishes in that block, in the group of that letter and project. `readAgreement(own)` reads the
  // group's present agreement from the table: with `own`, the own slot counts with those settings; with
  // null it is left out, and nothing comes back when no other member is found.
  //
  // A member's first block has seen nothing: its settings are its own, loaded or at their defaults, and
  // go out under their own revision, so that members loaded together meet at one revision and the lowest
  // slot wins wherever they start. A member that moved into another group takes that group's settings
  // when it has other members.
  template <typename ReadAgreement>
  Settings Prepare(int32_t group, uint64_t project, ReadAgreement&& readAgreement) noexcept
  {
    if (mPublishedOnce && (group != mGroup || project != mProject))
      if (const std::optional<Settings> others = readAgreement(nullptr))
      {
        mOwn = *others;
        mLastAgreed = *others;
        mBlocksAlike = 0;
      }
    mGroup = group;
    mProject = project;
    return TakeEdits(readAgreement);
  }
  // Audio thread, after a block in which the core read the table: the group's agreement as it found it.
  void Publish(const Settings& agreed) noexcept;
  // Audio thread, every block: the member's audio clock, by which a value sent to the host lapses while
  // the user-interface thread does not run.
  void AdvanceClock(int frames, double sampleRate) noexcept;

  // User-interface thread, once per idle tick: the agreement the member's parameters must show, once
  // three blocks in a row found it (of two changes made at once, the first may show alone for a block or
  // two; only what stands counts) and no change of the member's own is on its way; else nothing.
  std::optional<Settings> StandingAgreement() noexcept;
  // User-interface thread: the member's parameter of the setting at `index` is about to take `value` from
  // the group and tell the host. False when that is the last value so sent and it still waits for the
  // host's return: the host has it already.
  bool TakeOver(int index, float value) noexcept;

private:
  friend class ::KestrovanMixerProbe;
  friend class ::LinkedSettingsProbe;

  // The agreement with what the user-interface thread needs to judge it.
  struct Published
  {
    Settings agreed;
    uint64_t edits = 0;  // the changes of the member's own the block had taken in
    uint32_t blocks = 0; // the blocks in a row that found this agreement
  };
  // A value sent to the host: its bits in the low half of `word`, above them the order of the sending
  // (0 for none); the audio clock when sent.
  struct SentValue
  {
    std::atomic<uint64_t> word{0};
    std::atomic<uint32_t> audioMs{0};
  };
  static constexpr int kSentKept = 4;

  template <typename ReadAgreement>
  Settings TakeEdits(ReadAgreement& readAgreement) noexcept
  {
    const uint64_t edits = mEditCount.load(std::memory_order_acquire);
    const uint32_t pending = mPendingEdits.exchange(0, std::memory_order_acq_rel);
    // What the last block found may be old by now: another member's change may have come in since.
    if (pending != 0 && mPublishedOnce) mLastAgreed = *readAgreement(&mOwn);
    return TakeEdits(edits, pending);
  }
  Settings TakeEdits(uint64_t edits, uint32_t pending) noexcept;
  void WritePublished(const Published& published) noexcept;
  bool ReadPublished(Published& out) const noexcept;
  // Any thread: whether `value` is the host's return of a value sent for the setting, which it then
  // forgets, with every one sent before it.
  bool ConsumeSent(int index, float value) noexcept;
  void ForgetSent(int index) noexcept;
  bool Lapsed(const SentValue& sent) const noexcept;
  static void RaiseAtLeast(std::atomic<uint64_t>& revision, uint64_t atLeast) noexcept;

  // The own revision: raised by changes on any thread, and by the agreement it follows.
  std::atomic<uint64_t> mSettingsRevision{0};
  // The changes not yet published: their values, one bit per setting, and a count of all of them.
  std::array<std::atomic<float>, kCount> mEditValues{};
  std::atomic<uint32_t> mPendingEdits{0};
  std::atomic<uint64_t> mEditCount{0};
  // The value each linked parameter held when last seen here.
  std::array<std::atomic<float>, kCount> mHeld{};
  // The values sent to the host, per setting, and the audio clock in milliseconds.
  std::array<std::array<SentValue, kSentKept>, kCount> mSent{};
  std::atomic<uint32_t> mAudioMs{0};

  // The agreement as the audio thread last published it: revision, Range and Ride, Target and the
  // blocks that found it, the changes taken in.
  kestrovanmixer::dsp::SequencedBlock<uint64_t, 4> mPublished;

  // Audio thread only: what the member publishes, the agreement its blocks take changes into, the one
  // it last published, and the group it was in.
  Settings mOwn;
  Settings mLastAgreed;
  Settings mLastPublished;
  bool mPublishedOnce = false;
  uint64_t mTakenEdits = 0;
  uint32_t mBlocksAlike = 0;
  int32_t mGroup = 0;
  uint64_t mProject = 0;
  double mAudioMsFraction = 0.0;

  // User-interface thread only: the order of the next value sent, and when each was sent.
  uint32_t mNextSent = 1;
  std::array<std::array<std::chrono::steady_clock::time_point, kSentKept>, kCount> mSentAt{};

  static_assert(std::atomic<uint64_t>::is_always_lock_free && std::atomic<uint32_t>::is_always_lock_free &&
                std::atomic<float>::is_always_lock_free);
};

} // namespace kestrovanmixer::plugin
