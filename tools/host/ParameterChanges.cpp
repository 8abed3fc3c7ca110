/*
 * Holds one process call's parameter changes in pools sized once at construction, so filling and
 * reading them allocates nothing. Queues are handed out from the front of the pool, with count
 * marking the live ones. Reset reuses a queue under a new id without touching its storage, and
 * each queue keeps its points sorted by sample offset.
 */
#include "tools/host/ParameterChanges.h"

#include <algorithm>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace kmhost
{

// At least one slot, even for a zero or negative maximum. The queue pool below has the same floor.
ParamValueQueue::ParamValueQueue(int maxPoints) : points(static_cast<size_t>(std::max(maxPoints, 1))) {}

tresult PLUGIN_API ParamValueQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value)
{
  if (index < 0 || index >= count) return kInvalidArgument;
  sampleOffset = points[static_cast<size_t>(index)].offset;
  value = points[static_cast<size_t>(index)].value;
  return kResultOk;
}

tresult PLUGIN_API ParamValueQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index)
{
  auto* const begin = points.data();
  auto* const end = begin + count;
  // Finds where the offset belongs among the sorted points. An equal offset is overwritten in
  // place instead of being added twice.
  auto* const at = std::lower_bound(begin, end, sampleOffset,
                                    [](const Point& p, int32 offset) { return p.offset < offset; });
  if (at != end && at->offset == sampleOffset)
  {
    at->value = value;
    index = static_cast<int32>(at - begin);
    return kResultOk;
  }
  if (count == static_cast<int32>(points.size())) return kResultFalse;
  // Shifts the later points up one slot. With offsets 0 and 64, a new 32 moves 64 to slot 2 and
  // gets index 1.
  std::move_backward(at, end, end + 1);
  *at = {sampleOffset, value};
  ++count;
  index = static_cast<int32>(at - begin);
  return kResultOk;
}

void ParamValueQueue::Reset(ParamID newId) noexcept
{
  id = newId;
  count = 0;
}

ParameterChanges::ParameterChanges(int maxParameters, int maxPointsPerParameter)
{
  queues.reserve(static_cast<size_t>(std::max(maxParameters, 1)));
  for (int i = 0; i < std::max(maxParameters, 1); ++i)
    queues.push_back(MakeHostObject<ParamValueQueue>(maxPointsPerParameter));
}

IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData(int32 index)
{
  if (index < 0 || index >= count) return nullptr;
  return queues[static_cast<size_t>(index)].get();
}

IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData(const ParamID& id, int32& index)
{
  for (int32 i = 0; i < count; ++i)
    if (queues[static_cast<size_t>(i)]->getParameterId() == id)
    {
      index = i;
      return queues[static_cast<size_t>(i)].get();
    }
  // A full pool refuses a new id, but an id already present is still found above.
  if (count == static_cast<int32>(queues.size())) return nullptr;
  index = count;
  ParamValueQueue* queue = queues[static_cast<size_t>(count++)].get();
  queue->Reset(id);
  return queue;
}

bool ParameterChanges::Add(ParamID id, int32 sampleOffset, ParamValue value)
{
  int32 index = 0;
  IParamValueQueue* queue = addParameterData(id, index);
  // False when the queue pool or that queue's points are full.
  return queue && queue->addPoint(sampleOffset, value, index) == kResultOk;
}

ParamValueQueue* ParameterChanges::Find(ParamID id)
{
  for (int32 i = 0; i < count; ++i)
    if (queues[static_cast<size_t>(i)]->getParameterId() == id) return queues[static_cast<size_t>(i)].get();
  return nullptr;
}

} // namespace kmhost
