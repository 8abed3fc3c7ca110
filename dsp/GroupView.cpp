/*
 * Binds a view to a table and turns the liveness window into a count of the reader's ticks.
 */
#include "dsp/GroupView.h"

namespace kestrovanmixer::dsp
{

void GroupView::Attach(GroupTable& t, double periodSeconds, double windowSeconds) noexcept
{
  if (table != &t) ResetTracking(Tracking{});
  table = &t;
  // Example: 0.1 s over 1 ms ticks gives 100.
  if (periodSeconds > 0.0 && windowSeconds >= 0.0)
    staleLimit = static_cast<uint64_t>(windowSeconds / periodSeconds + 0.5);
}

void GroupView::ResetTracking(const Tracking& entry) noexcept
{
  tracking.fill(entry);
}

} // namespace kestrovanmixer::dsp
