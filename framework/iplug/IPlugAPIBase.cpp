/*
 * Routes parameter changes: editor edits go on to the host, host edits set the parameter and then
 * call OnParamChange, and automation queued on the audio thread reaches the editor on the idle
 * tick.
 */
#include "framework/iplug/IPlugAPIBase.h"

namespace iplug
{

IPlugAPIBase::IPlugAPIBase(const Config& config) : IPluginBase(config) {}

void IPlugAPIBase::SendParameterValueFromUI(int paramIdx, double normalizedValue)
{
  IPluginBase::SendParameterValueFromUI(paramIdx, normalizedValue);
  if (GetParam(paramIdx)) InformHostOfParamChange(paramIdx, GetParam(paramIdx)->GetNormalized());
}

void IPlugAPIBase::OnHostParamChange(int paramIdx, double value, int sampleOffset)
{
  GetParam(paramIdx)->Set(value);
  OnParamChange(paramIdx, kHost, sampleOffset);
}

void IPlugAPIBase::OnHostTold(int, double, bool) noexcept {}

void IPlugAPIBase::OnTimer()
{
  ParamChange change;
  // Drains every queued change before OnIdle; this is the queue's only consumer, so OnTimer must
  // stay on one thread.
  while (mParamChangesFromProcessor.Pop(change))
    SendParameterValueFromDelegate(change.paramIdx, change.normalizedValue, true);
  OnIdle();
}

void IPlugAPIBase::QueueParamChangeForEditor(int paramIdx, double normalizedValue) noexcept
{
  mParamChangesFromProcessor.Push({paramIdx, normalizedValue});
}

} // namespace iplug
