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
// A value crosses between a member and its host by four routes. Hosts send one value by more than one
// route, in either order, sometimes late; only a value the host did not already have is the user's
// change. Per setting the member keeps what the host holds (the last value that crossed by any route
// but an owed one sent back), whether the host's copy came from output changes (which a host takes in
// once the process call has returned, possibly over a change its user made while it ran), and the
// values the host still owes in a process call (OwedValues):
//
//   route                | what is no edit                | what is owed           | what is told again
//   ---------------------+--------------------------------+------------------------+-------------------------
//   performEdit (Told,   | (the member's own value)       | the value, until it    | -
//   through an edit)     |                                | comes back or lapses   |
//   output changes       | (the member's own value)       | nothing: never sent    | -
//   (Told, not an edit)  |                                | back                   |
//   setParamNormalized   | a hand-back of what the host   | the user's change: it  | - (a hand-back leaves a
//   (kHostControl)       | holds (the parameter keeps a   | reaches the processor  | telling again that is
//                        | take-over not yet reported);   | too                    | due in place)
//                        | what the parameter holds       |                        |
//   a process call's     | a value owed (taken back with  | -                      | the user's change, when
//   input (kProcessCall) | all owed before it; the        |                        | the host's copy came
//                        | parameter keeps a newer value  |                        | from output changes: the
//                        | told since); what the          |                        | host may have taken them
//                        | parameter holds                |                        | in after the change
//
// A host hands back what it holds to the controller alone: in a process call, a value it held before a
// take-over reached it is its user's change all the same. The member's own editor and a state it loads
// (kMember) change what the parameter holds, and the host hears of it. A value that is no edit leaves
// the parameter as it is.

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

#include "dsp/SequencedBlock.h"
#include "plugin/OwedValues.h"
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
  static bool Same(double a, double b) noexcept { return OwedValues::Same(a, b); }

  // Where a value of a linked parameter came from.
  enum class Source
  {
    kProcessCall, // the input changes of a process call: the host's control, automation or a return
    kHostControl, // setParamNormalized: the host's own control, or a host handing back what it holds
    kMember       // the member's own editor, or a state it loads
  };
  // What a value means: the user's change, raised to a revision that reaches the group; what the
  // parameter shows now, when that is not what it showed (a value that is no edit leaves it as it is, and
  // one the host had before a newer one the member gave it, sent back late, leaves it on the newer);
  // `tellHost`: the host must hear the parameter's value again (see the table above).
  struct Outcome
  {
    std::optional<uint64_t> raised;
    std::optional<float> shows;
    bool tellHost = false;
  };

  LinkedSettings() noexcept;

  // Any thread (the audio thread in process calls): a linked parameter is given `value` by `source`, as
  // the table above says; the host's values are judged before the parameter takes them, the member's own
  // after. Neither is a value the group agrees on while no change of the member's is on its way. The
  // user's change raises the own revision past itself and the group's, and the next block publishes it.
  Outcome Receive(int paramIdx, double value, Source source) noexcept;
  // Any thread (the audio thread for output changes): the host now holds `value` for the linked
  // parameter, told by the member through an edit, which the host sends back in a process call, or
  // through the output changes of one, which it does not. Told before the host hears of it: a value sent
  // back may come at once, on another thread.
  void Told(int paramIdx, float value, bool throughEdit) noexcept;

  // Audio thread, before each block the core runs (with the member's own Bypass on or off): what the
  // member publishes in that block, in the group of that letter and project. `readAgreement(own)` reads the
  // group's present agreement from the table: with `own`, the own slot counts with those settings; with
  // null it is left out, and nothing comes back when no other member is found.
  //
  // A member's first block has seen nothing: its settings are its own, loaded or at their defaults, and
  // go out under their own revision, so that members loaded together meet at one revision and the lowest
  // slot wins wherever they start. A member that moves into another group takes that group's settings
  // when it has other members, and drops what of its own it had not published yet (a state that moves it
  // and carries settings follows the move too). A project that becomes known (0 until then) is no move:
  // the revisions decide, as for members loaded together.
  template <typename ReadAgreement>
  Settings Prepare(int32_t group, uint64_t project, ReadAgreement&& readAgreement) noexcept
  {
    const bool moved = group != mGroup || (project != mProject && mProject != 0);
    if (mPublishedOnce && moved)
    {
      // What the old group agreed on counts no more.
      const std::optional<Settings> others = readAgreement(nullptr);
      mLastAgreed = others.value_or(mOwn);
      mBlocksAlike = 0;
      if (others)
      {
        mOwn = *others;
        mPendingEdits.store(0, std::memory_order_relaxed);
      }
    }
    mGroup = group;
    mProject = project;
    return TakeEdits(readAgreement);
  }
  // Audio thread, after a block in which the core read the table: the group's agreement as it found it.
  void Publish(const Settings& agreed) noexcept;
  // Audio thread, every block: the member's audio clock, by which values owed by the host lapse while
  // the user-interface thread does not run.
  void AdvanceClock(int frames, double sampleRate) noexcept;

  // User-interface thread: the agreement the member's parameters must show, once three blocks in a row
  // found it (of two changes made at once, the first may show alone for a block or two; only what stands
  // counts) and no change of the member's own is on its way; else nothing.
  struct Standing
  {
    Settings agreed;
    uint64_t edits = 0; // the member's own changes counted when it was read
  };
  std::optional<Standing> StandingAgreement() const noexcept;
  // User-interface thread: the member's parameters follow the standing agreement; its revision becomes
  // the member's own, unless that is newer.
  void Follow(const Standing& standing) noexcept
  {
    RaiseAtLeast(mSettingsRevision, standing.agreed.revision);
  }
  // User-interface thread: `param` (the parameter of the setting at `index`: Value, SetIf) takes `value`
  // (constrained) from `standing`, to be told to the host; false when it shows it already, when the host
  // has it already (the last value told through an edit, still owed in a process call), when a change of
  // the member's own came since `standing` was read, or when the parameter shows a value other than the
  // one this member's record says it holds (a host's value landing on the audio thread). Check and act
  // are one step against the audio thread: the parameter changes only from the value read, then the
  // record only from the value read; a host's value that came in meanwhile decides (the parameter goes
  // back, unless it holds the host's value).
  template <typename Param>
  bool TakeOver(int index, double value, Param& param, const Standing& standing) noexcept
  {
    const double shown = param.Value();
    float held = 0.f;
    if (!MayTakeOver(index, value, shown, standing, held) || !param.SetIf(shown, value)) return false;
    std::atomic<float>& record = mHeld[static_cast<size_t>(index)];
    if (record.compare_exchange_strong(held, static_cast<float>(value), std::memory_order_acq_rel))
      return true;
    if (!Same(held, value)) param.SetIf(value, shown);
    return false;
  }
  // User-interface thread, every idle tick, before the take-overs: the record of what the parameter of the
  // setting at `index` holds and the parameter itself (showing `shown`) agree whenever no host's value is
  // landing in it. Should they disagree at two ticks in a row by the same values (a race not foreseen),
  // the record takes the parameter's value, so that take-overs go on.
  void RepairRecord(int index, double shown) noexcept;
  // User-interface thread, every idle tick: values owed by a host for too long by the wall clock lapse,
  // as they do by the audio clock, which stops with the audio.
  void LapseOwedValues() noexcept;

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
  template <typename ReadAgreement>
  Settings TakeEdits(ReadAgreement& readAgreement) noexcept
  {
    const uint64_t edits = mEditCount.load(std::memory_order_acquire);
    const uint32_t pending = mPendingEdits.exchange(0, std::memory_order_acq_rel);
    // What the last block found may be old by now: another member's change may have come in since. A
    // slot its member is writing can escape one reading: what the last block found stays unless the
    // reading found a newer agreement.
    if (pending != 0 && mPublishedOnce)
      if (const Settings now = *readAgreement(&mOwn); now.revision >= mLastAgreed.revision) mLastAgreed = now;
    return TakeEdits(edits, pending);
  }
  Settings TakeEdits(uint64_t edits, uint32_t pending) noexcept;
  void WritePublished(const Published& published) noexcept;
  bool ReadPublished(Published& out) const noexcept;
  // The checks of a take-over; `held` is the record read after the change count.
  bool MayTakeOver(int index, double value, double shown, const Standing& standing,
                   float& held) const noexcept;
  std::optional<uint64_t> RaiseFor(int index, float value) noexcept;
  uint32_t AudioMs() const noexcept { return mAudioMs.load(std::memory_order_relaxed); }
  static void RaiseAtLeast(std::atomic<uint64_t>& revision, uint64_t atLeast) noexcept;

  // The own revision: raised by changes on any thread, and by the agreement it follows.
  std::atomic<uint64_t> mSettingsRevision{0};
  // The changes not yet published: their values, one bit per setting, and a count of all of them.
  std::array<std::atomic<float>, kCount> mEditValues{};
  std::atomic<uint32_t> mPendingEdits{0};
  std::atomic<uint64_t> mEditCount{0};
  // Per setting: the value each linked parameter held when last seen here, what the host holds and
  // the values it owes; and the audio clock in milliseconds.
  std::array<std::atomic<float>, kCount> mHeld{};
  std::array<std::atomic<float>, kCount> mHostHolds{};
  // Per setting: whether what the host holds is a value the member told it through output changes.
  std::array<std::atomic<bool>, kCount> mToldByOutput{};
  // User-interface thread only, per setting: the record and the parameter's value when they last
  // disagreed at an idle tick.
  struct Disagreement
  {
    float held;
    double shown;
    bool operator==(const Disagreement&) const = default;
  };
  std::array<std::optional<Disagreement>, kCount> mDisagreement{};
  std::array<OwedValues, kCount> mOwed{};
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

  static_assert(std::atomic<uint64_t>::is_always_lock_free && std::atomic<uint32_t>::is_always_lock_free &&
                std::atomic<float>::is_always_lock_free);
};

} // namespace kestrovanmixer::plugin
