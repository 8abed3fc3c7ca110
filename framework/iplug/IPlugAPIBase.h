#pragma once
// What a plug-in format adds to the plug-in base: telling the host about edits, the idle tick, and
// carrying host automation to the editor.

#include "framework/iplug/IPlugQueue.h"
#include "framework/iplug/IPluginBase.h"

namespace iplug
{

class IPlugAPIBase : public IPluginBase
{
public:
  explicit IPlugAPIBase(const Config& config);

  // Every 20 ms on the user-interface thread, whether or not the editor is open. On a Linux host that
  // offers no run loop, that is the framework's own timer thread: see OnHostThread.
  virtual void OnIdle() {}

  // False on the framework's own timer thread, where the host must not be called: the component
  // handler, the plug frame and REAPER's functions serve their own threads only. True on every
  // thread the host calls the plug-in on.
  virtual bool OnHostThread() const noexcept { return true; }

  // Host edits of one parameter: Begin, any number of Inform, End. User-interface thread; on the
  // framework's own timer thread the parameter already holds the value, and the host hears of it later.
  virtual void BeginInformHostOfParamChange(int paramIdx) = 0;
  virtual void InformHostOfParamChange(int paramIdx, double normalizedValue) = 0;
  virtual void EndInformHostOfParamChange(int paramIdx) = 0;

  // The host sets a parameter to `value` (plain, constrained): in a process call on the audio thread
  // (`sampleOffset` its place in the block), or through the controller on the user-interface thread
  // (`sampleOffset` -1). By default the parameter takes it, then OnParamChange with kHost; a plug-in may
  // judge the value before the parameter takes it, and keep another.
  virtual void OnHostParamChange(int paramIdx, double value, int sampleOffset);
  // The host is about to hold `normalizedValue` for a parameter, told by the plug-in through an edit,
  // which a host sends back to the processor in a process call, or through the output changes of a
  // process call, which it does not (`throughEdit` false; on the audio thread). Nothing by default.
  virtual void OnHostTold(int paramIdx, double normalizedValue, bool throughEdit) noexcept;

  void BeginInformHostOfParamChangeFromUI(int paramIdx) override { BeginInformHostOfParamChange(paramIdx); }
  void EndInformHostOfParamChangeFromUI(int paramIdx) override { EndInformHostOfParamChange(paramIdx); }
  void SendParameterValueFromUI(int paramIdx, double normalizedValue) override;

  // The idle timer's callback: shows host automation in the editor, then OnIdle. Tests call it
  // directly to drive the idle tick.
  void OnTimer();

protected:
  // Audio thread, wait-free: a parameter the host automated, for the editor to follow.
  void QueueParamChangeForEditor(int paramIdx, double normalizedValue) noexcept;

private:
  struct ParamChange
  {
    int paramIdx;
    double normalizedValue;
  };
  IPlugQueue<ParamChange, 512> mParamChangesFromProcessor;
};

} // namespace iplug
