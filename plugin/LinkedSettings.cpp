#include "plugin/LinkedSettings.h"

#include <algorithm>
#include <cmath>

namespace kestrovanmixer::plugin
{

std::optional<uint64_t> LinkedSettings::Raise(int paramIdx, double value) noexcept
{
  const std::atomic<float>* groupValue = paramIdx == kParamRange    ? &mGroupRange
                                         : paramIdx == kParamRide   ? &mGroupRide
                                         : paramIdx == kParamTarget ? &mGroupTarget
                                                                    : nullptr;
  if (!groupValue) return std::nullopt;
  const double agreed = groupValue->load(std::memory_order_relaxed);
  // A NaN on either side compares false and changes nothing.
  if (!(std::fabs(value - agreed) > 0.05)) return std::nullopt;
  // Both threads raise the revision: an atomic maximum, released after the new value was stored so
  // that a reader that sees the revision also sees the value.
  const uint64_t groupRevision = mGroupRevision.load(std::memory_order_acquire);
  uint64_t current = mSettingsRevision.load(std::memory_order_relaxed);
  uint64_t raised = 0;
  do
  {
    raised = std::max(current, groupRevision) + 1;
  } while (!mSettingsRevision.compare_exchange_weak(current, raised, std::memory_order_acq_rel,
                                                    std::memory_order_relaxed));
  return raised;
}

void LinkedSettings::Publish(const Agreed& agreed) noexcept
{
  mGroupRange.store(agreed.range, std::memory_order_relaxed);
  mGroupRide.store(agreed.ride, std::memory_order_relaxed);
  mGroupTarget.store(agreed.target, std::memory_order_relaxed);
  mGroupTieLost.store(agreed.tieLost, std::memory_order_relaxed);
  mGroupRevision.store(agreed.revision, std::memory_order_release);
}

std::optional<LinkedSettings::Agreed> LinkedSettings::Adopt() noexcept
{
  const Agreed seen{mGroupRevision.load(std::memory_order_acquire),
                    mGroupRange.load(std::memory_order_relaxed), mGroupRide.load(std::memory_order_relaxed),
                    mGroupTarget.load(std::memory_order_relaxed),
                    mGroupTieLost.load(std::memory_order_relaxed)};
  const bool settled = seen == mLastSeenAgreement;
  mLastSeenAgreement = seen;
  if (!settled) return std::nullopt;
  // A newer revision wins. So do another member's values at this very revision: the lower slot wins
  // a tie, and the core already applies them, so the parameters must show them too. (A parameter
  // that differs at the own revision may also be a local change whose revision is still being
  // raised: only the audio thread tells the two apart.)
  uint64_t ownRevision = mSettingsRevision.load(std::memory_order_acquire);
  if (seen.revision < ownRevision || (seen.revision == ownRevision && !seen.tieLost)) return std::nullopt;
  // Host automation may raise the own revision on the audio thread at any moment: adopt only when
  // it has not moved since the check, else the local change is newer and the group will take it.
  if (!mSettingsRevision.compare_exchange_strong(ownRevision, seen.revision, std::memory_order_acq_rel))
    return std::nullopt;
  return seen;
}

} // namespace kestrovanmixer::plugin
