/*
 * Every handler call appends an Event. Edits also go to an echo queue that the audio thread drains
 * with TakeEchoes, and when acting as Ardour they set a fixed array of held copies, which
 * ControlChanged and TakeOutputChanges set as well and ReadCopy reads and unmarks. One mutex
 * guards the events, the echo settings, the queue and the copies, so calls from the plug-in, the
 * audio thread and the test may interleave.
 */
#include "tools/host/ComponentHandler.h"

#include <algorithm>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace kmhost
{

#if defined(__linux__)
tresult PLUGIN_API ComponentHandler::queryInterface(const TUID requested, void** obj)
{
  CheckUserInterfaceCall("ComponentHandler::queryInterface");
  // take() hands out the run loop with one added reference for the caller; every other interface
  // id goes to AnswerInterface.
  if (obj && offeredRunLoop && FUnknownPrivate::iidEqual(requested, Linux::IRunLoop::iid.toTUID()))
  {
    *obj = IPtr<Linux::IRunLoop>(offeredRunLoop).take();
    return kResultOk;
  }
  return AnswerInterface(requested, obj);
}
#endif

tresult PLUGIN_API ComponentHandler::beginEdit(ParamID id)
{
  CheckUserInterfaceCall("ComponentHandler::beginEdit");
  Record({Kind::kBegin, id, 0.0, 0});
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::performEdit(ParamID id, ParamValue valueNormalized)
{
  CheckUserInterfaceCall("ComponentHandler::performEdit");
  Record({Kind::kPerform, id, valueNormalized, 0});
  QueueForProcessor(id, valueNormalized);
  const std::lock_guard lock(mutex);
  // Only Ardour mode keeps copies here; SetCopy ignores ids outside the array.
  if (ardour) SetCopy(id, valueNormalized);
  return kResultOk;
}

void ComponentHandler::QueueForProcessor(ParamID id, ParamValue valueNormalized, int laterCalls)
{
  const std::lock_guard lock(mutex);
  // Nothing is queued until echoing is switched on.
  if (!echo) return;
  // Acting as Ardour, a later edit of an id still waiting overwrites the queued value and keeps
  // its place and wait count: edits of 0.2 and then 0.7 before a process call send only 0.7.
  if (ardour)
    for (Echo& queued : echoes)
      if (queued.id == id)
      {
        queued.value = valueNormalized;
        return;
      }
  // With echoLateCalls 1 and laterCalls 1, waitCalls is 2: TakeEchoes passes over the change in
  // two calls and sends it in the third.
  echoes.push_back({id, valueNormalized, echoLateCalls + laterCalls});
}

void ComponentHandler::ActAsArdour()
{
  // Called first, so echoLateCalls is reset to zero before the Ardour flag is set.
  EchoEdits(true);
  const std::lock_guard lock(mutex);
  ardour = true;
}

bool ComponentHandler::ActsAsArdour() const
{
  const std::lock_guard lock(mutex);
  return ardour;
}

void ComponentHandler::ControlChanged(ParamID id, ParamValue valueNormalized, bool duringProcess)
{
  // During a process call the value waits one extra call, so it reaches the call after the one
  // running.
  QueueForProcessor(id, valueNormalized, duringProcess ? 1 : 0);
  const std::lock_guard lock(mutex);
  SetCopy(id, valueNormalized);
}

void ComponentHandler::SetCopy(ParamID id, ParamValue value)
{
  if (id < copies.size()) copies[id] = HeldCopy{value, true};
}

void ComponentHandler::TakeOutputChanges(ParameterChanges& changes)
{
  const std::lock_guard lock(mutex);
  if (!ardour) return;
  for (int32 q = 0; q < changes.getParameterCount(); ++q)
  {
    IParamValueQueue* queue = changes.getParameterData(q);
    int32 offset = 0;
    ParamValue value = 0.0;
    // The last point of each queue is the value the parameter ends the block with, and it becomes
    // the copy and sets its mark.
    if (queue && queue->getPoint(queue->getPointCount() - 1, offset, value) == kResultOk)
      SetCopy(queue->getParameterId(), value);
  }
}

std::optional<ParamValue> ComponentHandler::CopyOf(ParamID id) const
{
  const std::lock_guard lock(mutex);
  if (id >= copies.size() || !copies[id]) return std::nullopt;
  return copies[id]->value;
}

std::optional<ParamValue> ComponentHandler::ReadCopy(ParamID id, bool& marked)
{
  const std::lock_guard lock(mutex);
  marked = false;
  if (id >= copies.size() || !copies[id]) return std::nullopt;
  marked = copies[id]->marked;
  // The read clears the mark, so a second ReadCopy reports it unmarked until the copy is set
  // again.
  copies[id]->marked = false;
  return copies[id]->value;
}

void ComponentHandler::EchoEdits(bool on, int lateCalls)
{
  const std::lock_guard lock(mutex);
  echo = on;
  echoLateCalls = lateCalls;
  // Reserving room for 256 changes lets that many be queued without allocating.
  echoes.reserve(256);
}

void ComponentHandler::TakeEchoes(ParameterChanges& changes)
{
  const std::lock_guard lock(mutex);
  // In order: a change waits while one before it does.
  auto due = echoes.begin();
  // Sending stops at the first change still waiting, so the changes after it wait too and order is
  // kept.
  for (; due != echoes.end() && due->waitCalls <= 0; ++due)
    changes.Add(due->id, 0, due->value);
  // With waits [0, 1, 0], only the first is sent; the rest become [0, -1] after the decrement and
  // both go in the next call.
  echoes.erase(echoes.begin(), due);
  for (Echo& waiting : echoes)
    --waiting.waitCalls;
}

tresult PLUGIN_API ComponentHandler::endEdit(ParamID id)
{
  CheckUserInterfaceCall("ComponentHandler::endEdit");
  Record({Kind::kEnd, id, 0.0, 0});
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::restartComponent(int32 flags)
{
  CheckUserInterfaceCall("ComponentHandler::restartComponent");
  Record({Kind::kRestart, 0, 0.0, flags});
  const std::lock_guard lock(mutex);
  // The host reads every value again.
  if (flags & kParamValuesChanged) copies = {};
  return kResultOk;
}

std::vector<ComponentHandler::Event> ComponentHandler::Events() const
{
  const std::lock_guard lock(mutex);
  return events;
}

int ComponentHandler::Count(Kind kind, ParamID id) const
{
  const std::lock_guard lock(mutex);
  // Restarts match regardless of id; edits must also match the id.
  return static_cast<int>(std::count_if(
      events.begin(), events.end(),
      [&](const Event& e) { return e.kind == kind && (kind == Kind::kRestart || e.id == id); }));
}

void ComponentHandler::Clear()
{
  const std::lock_guard lock(mutex);
  events.clear();
}

void ComponentHandler::Record(const Event& event)
{
  const std::lock_guard lock(mutex);
  events.push_back(event);
}

} // namespace kmhost
