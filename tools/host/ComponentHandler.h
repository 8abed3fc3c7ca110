#pragma once
// The host's IComponentHandler: records every edit and restart request the plug-in makes, in order, and
// may send the edits back to the plug-in as a host does that records them on its own parameters, or
// pass values back and forth as Ardour 7.3 does. On Linux it may offer the host's run loop, as some
// hosts do here rather than in the host context.

#include <array>
#include <mutex>
#include <optional>
#include <vector>

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "tools/host/HostObject.h"
#include "tools/host/ParameterChanges.h"

namespace kmhost
{

class ComponentHandler : public HostObject<Steinberg::Vst::IComponentHandler>
{
public:
  enum class Kind
  {
    kBegin,
    kPerform,
    kEnd,
    kRestart
  };
  struct Event
  {
    Kind kind;
    Steinberg::Vst::ParamID id;       // 0 for a restart
    Steinberg::Vst::ParamValue value; // the normalised value of a perform
    Steinberg::int32 flags;           // the restart flags
  };

#if defined(__linux__)
  // runLoop may be null: then the handler offers none.
  explicit ComponentHandler(Steinberg::IPtr<Steinberg::Linux::IRunLoop> runLoop = {})
      : offeredRunLoop(std::move(runLoop))
  {
  }
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID requested, void** obj) override;
#endif

  // Any thread, though a plug-in must call them on the host's user-interface thread alone: a call
  // from elsewhere, or from inside a process call, is recorded (CallingThread.h).
  Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id,
                                            Steinberg::Vst::ParamValue valueNormalized) override;
  Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override;

  // A host that keeps its own copy of each parameter sends every change of it to the processor in the
  // next process call, in order: the edits the plug-in performs and the host's own changes; a slow
  // host only `lateCalls` process calls later. Off until switched on.
  void EchoEdits(bool on, int lateCalls = 0);
  // Ardour 7.3's ways, from its source. It keeps a copy of each parameter, with a mark that the
  // controller must hear of it:
  // - an edit the plug-in performs sets the copy and the mark, and goes to the processor in the next
  //   process call (several of one parameter before that call as one, the last);
  // - a process call's output changes set the copy and the mark, and never go back to the processor;
  // - the host's own control (ControlChanged) sends its value to the processor's next call and sets
  //   the copy and the mark; the controller hears nothing yet;
  // - whenever the host's user-interface thread reads a marked parameter (to show it), it clears the
  //   mark and hands the copy to the controller through setParamNormalized (Instance::Shown), which
  //   may be after the plug-in has moved on.
  void ActAsArdour();
  bool ActsAsArdour() const;
  // The host's own change of a parameter, which goes to the processor when echoing, `laterCalls` process
  // calls after it would otherwise.
  void QueueForProcessor(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue valueNormalized,
                         int laterCalls = 0);
  // Acting as Ardour: the host's own control sets the parameter. `duringProcess`: while a process call
  // runs, so that the value misses it and goes to the next one, and the copy takes that call's output
  // changes after it.
  void ControlChanged(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue valueNormalized,
                      bool duringProcess = false);
  // Audio thread: moves the changes that are due into `changes`, at the block's start; a later change of
  // the same parameter replaces an earlier one. Allocates nothing.
  void TakeEchoes(ParameterChanges& changes);
  // Audio thread, after a process call: the plug-in's output changes, taken in where the host keeps
  // copies. Allocates nothing.
  void TakeOutputChanges(ParameterChanges& changes);
  // The host's copy of a parameter, if it keeps one; with `marked`, whether the controller must hear of
  // it, which the read clears.
  std::optional<Steinberg::Vst::ParamValue> ReadCopy(Steinberg::Vst::ParamID id, bool& marked);
  // The copy alone, as a test looks at it: no read of the host's.
  std::optional<Steinberg::Vst::ParamValue> CopyOf(Steinberg::Vst::ParamID id) const;

  std::vector<Event> Events() const;
  // Restart counts ignore id; edit counts match it.
  int Count(Kind kind, Steinberg::Vst::ParamID id = 0) const;
  void Clear();

private:
  void Record(const Event& event);

#if defined(__linux__)
  Steinberg::IPtr<Steinberg::Linux::IRunLoop> offeredRunLoop;
#endif
  mutable std::mutex mutex;
  std::vector<Event> events;
  bool echo = false;
  int echoLateCalls = 0;
  // A change on its way to the processor, with the process calls it still waits.
  struct Echo
  {
    Steinberg::Vst::ParamID id;
    Steinberg::Vst::ParamValue value;
    int waitCalls;
  };
  std::vector<Echo> echoes;
  bool ardour = false;
  // Acting as Ardour: the copies of the plug-in's own parameters (ids below the size), and their marks.
  struct HeldCopy
  {
    Steinberg::Vst::ParamValue value = 0.0;
    bool marked = false;
  };
  std::array<std::optional<HeldCopy>, 32> copies;
  void SetCopy(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value);
};

} // namespace kmhost
