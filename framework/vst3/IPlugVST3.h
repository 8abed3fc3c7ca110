#pragma once
// A single-component VST3 effect: one object is the component, the audio processor and the edit
// controller. It answers the host's VST3 calls and turns them into the framework's calls on the
// plug-in (ProcessBlock, OnReset, OnParamChange, SerializeState, OnIdle, ...). No VST3 call lets an
// exception out.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/iplug/AtomicParamSet.h"
#include "framework/iplug/IPlugAPIBase.h"
#include "framework/iplug/IPlugProcessor.h"
#include "framework/iplug/Timer.h"
#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstchannelcontextinfo.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstprefetchablesupport.h"
#include "pluginterfaces/vst/ivstunits.h"

namespace iplug
{

class IPlugVST3 : public IPlugAPIBase,
                  public IPlugProcessor,
                  public Steinberg::Vst::IComponent,
                  public Steinberg::Vst::IAudioProcessor,
                  public Steinberg::Vst::IEditController,
                  public Steinberg::Vst::IUnitInfo,
                  public Steinberg::Vst::ChannelContext::IInfoListener,
                  public Steinberg::Vst::IPrefetchableSupport,
                  public Steinberg::Vst::IProcessContextRequirements
{
public:
  IPlugVST3(const InstanceInfo& info, const Config& config);
  ~IPlugVST3() override;

  // FUnknown. The object starts with one reference, which the creator owns.
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override;
  Steinberg::uint32 PLUGIN_API release() override;

  // IPluginBase (reached through the component and the controller alike).
  Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
  Steinberg::tresult PLUGIN_API terminate() override;

  // IComponent
  Steinberg::tresult PLUGIN_API getControllerClassId(Steinberg::TUID classId) override;
  Steinberg::tresult PLUGIN_API setIoMode(Steinberg::Vst::IoMode mode) override;
  Steinberg::int32 PLUGIN_API getBusCount(Steinberg::Vst::MediaType type,
                                          Steinberg::Vst::BusDirection dir) override;
  Steinberg::tresult PLUGIN_API getBusInfo(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                           Steinberg::int32 index, Steinberg::Vst::BusInfo& bus) override;
  Steinberg::tresult PLUGIN_API getRoutingInfo(Steinberg::Vst::RoutingInfo& inInfo,
                                               Steinberg::Vst::RoutingInfo& outInfo) override;
  Steinberg::tresult PLUGIN_API activateBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                            Steinberg::int32 index, Steinberg::TBool state) override;
  Steinberg::tresult PLUGIN_API setActive(Steinberg::TBool state) override;
  Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
  Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) override;

  // IAudioProcessor
  Steinberg::tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs,
                                                   Steinberg::int32 numIns,
                                                   Steinberg::Vst::SpeakerArrangement* outputs,
                                                   Steinberg::int32 numOuts) override;
  Steinberg::tresult PLUGIN_API getBusArrangement(Steinberg::Vst::BusDirection dir, Steinberg::int32 index,
                                                  Steinberg::Vst::SpeakerArrangement& arr) override;
  Steinberg::tresult PLUGIN_API canProcessSampleSize(Steinberg::int32 symbolicSampleSize) override;
  Steinberg::uint32 PLUGIN_API getLatencySamples() override;
  Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
  Steinberg::tresult PLUGIN_API setProcessing(Steinberg::TBool state) override;
  Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;
  Steinberg::uint32 PLUGIN_API getTailSamples() override;

  // IEditController
  Steinberg::tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) override;
  Steinberg::int32 PLUGIN_API getParameterCount() override;
  Steinberg::tresult PLUGIN_API getParameterInfo(Steinberg::int32 paramIndex,
                                                 Steinberg::Vst::ParameterInfo& info) override;
  Steinberg::tresult PLUGIN_API getParamStringByValue(Steinberg::Vst::ParamID id,
                                                      Steinberg::Vst::ParamValue valueNormalized,
                                                      Steinberg::Vst::String128 string) override;
  Steinberg::tresult PLUGIN_API getParamValueByString(Steinberg::Vst::ParamID id,
                                                      Steinberg::Vst::TChar* string,
                                                      Steinberg::Vst::ParamValue& valueNormalized) override;
  Steinberg::Vst::ParamValue PLUGIN_API
  normalizedParamToPlain(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue valueNormalized) override;
  Steinberg::Vst::ParamValue PLUGIN_API
  plainParamToNormalized(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue plainValue) override;
  Steinberg::Vst::ParamValue PLUGIN_API getParamNormalized(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API setParamNormalized(Steinberg::Vst::ParamID id,
                                                   Steinberg::Vst::ParamValue value) override;
  Steinberg::tresult PLUGIN_API setComponentHandler(Steinberg::Vst::IComponentHandler* handler) override;
  Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;

  // IUnitInfo: one root unit, no program lists.
  Steinberg::int32 PLUGIN_API getUnitCount() override;
  Steinberg::tresult PLUGIN_API getUnitInfo(Steinberg::int32 unitIndex,
                                            Steinberg::Vst::UnitInfo& info) override;
  Steinberg::int32 PLUGIN_API getProgramListCount() override;
  Steinberg::tresult PLUGIN_API getProgramListInfo(Steinberg::int32 listIndex,
                                                   Steinberg::Vst::ProgramListInfo& info) override;
  Steinberg::tresult PLUGIN_API getProgramName(Steinberg::Vst::ProgramListID listId,
                                               Steinberg::int32 programIndex,
                                               Steinberg::Vst::String128 name) override;
  Steinberg::tresult PLUGIN_API getProgramInfo(Steinberg::Vst::ProgramListID listId,
                                               Steinberg::int32 programIndex,
                                               Steinberg::Vst::CString attributeId,
                                               Steinberg::Vst::String128 attributeValue) override;
  Steinberg::tresult PLUGIN_API hasProgramPitchNames(Steinberg::Vst::ProgramListID listId,
                                                     Steinberg::int32 programIndex) override;
  Steinberg::tresult PLUGIN_API getProgramPitchName(Steinberg::Vst::ProgramListID listId,
                                                    Steinberg::int32 programIndex, Steinberg::int16 midiPitch,
                                                    Steinberg::Vst::String128 name) override;
  Steinberg::Vst::UnitID PLUGIN_API getSelectedUnit() override;
  Steinberg::tresult PLUGIN_API selectUnit(Steinberg::Vst::UnitID unitId) override;
  Steinberg::tresult PLUGIN_API getUnitByBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                             Steinberg::int32 busIndex, Steinberg::int32 channel,
                                             Steinberg::Vst::UnitID& unitId) override;
  Steinberg::tresult PLUGIN_API setUnitProgramData(Steinberg::int32 listOrUnitId,
                                                   Steinberg::int32 programIndex,
                                                   Steinberg::IBStream* data) override;

  // IInfoListener
  Steinberg::tresult PLUGIN_API setChannelContextInfos(Steinberg::Vst::IAttributeList* list) override;
  // IPrefetchableSupport
  Steinberg::tresult PLUGIN_API
  getPrefetchableSupport(Steinberg::Vst::PrefetchableSupport& prefetchable) override;
  // IProcessContextRequirements
  Steinberg::uint32 PLUGIN_API getProcessContextRequirements() override;

  // Framework: host edits and editor sizing.
  void BeginInformHostOfParamChange(int paramIdx) override;
  void InformHostOfParamChange(int paramIdx, double normalizedValue) override;
  void EndInformHostOfParamChange(int paramIdx) override;
  bool EditorResizeFromUI(int viewWidth, int viewHeight, bool needsPlatformResize) override;

  // The channel context the host last gave (empty name, index 0 and colour 0 when none).
  struct HostChannelInfo
  {
    std::string name;
    int index = 0;
    unsigned color = 0; // alpha in the top byte, then red, green, blue
  };
  HostChannelInfo GetChannelContext() const;

  // The host context given to initialize, null before. User-interface thread.
  Steinberg::FUnknown* GetHostContext() const { return mHostContext; }

  // Serialises the user-interface entry points with the idle timer when that timer runs on a thread
  // of its own (a Linux host without a run loop). The editor's view takes it around its callbacks too.
  std::recursive_mutex& UIMutex() { return mUIMutex; }

  // Stops the idle timer. Called by terminate, and first thing by a plug-in's destructor so that no
  // tick can reach a half-destroyed object.
  void StopIdleTimer();

  // False on the own timer thread that carries the idle tick when the host offers no run loop.
  bool OnHostThread() const noexcept override;

  // Any thread but the host's user-interface thread (the audio thread in a process call, or the own
  // timer thread): the host hears of the parameter through the output changes of a process call, this
  // one or the next, or, should the host give none, as an edit at the next idle tick on its own thread;
  // either way of the value the parameter holds then, so that a host's change landing in the meantime
  // is what it hears.
  void ReportParamToHost(int paramIdx) noexcept;

#if defined(__linux__)
  // The run loop of the open editor's plug frame, null once the editor closes. User-interface thread.
  void SetEditorRunLoop(Steinberg::Linux::IRunLoop* runLoop);
#endif

  // The plug-in's view, set while the view exists (it reports size changes to the host).
  Steinberg::IPlugView* mView = nullptr;

private:
#if defined(__linux__)
  class IdleTimerHandler;
#endif

  // The idle tick: OnTimer under the user-interface mutex. On Linux from a run loop of the host's when
  // it offers one (see PlaceIdleTick), else from the framework's own timer thread; on Windows from the
  // message queue of the thread that initialised the plug-in (the host's user-interface thread).
  // Throws when it cannot be started.
  void StartIdleTimer();
  void IdleTick() noexcept;
#if defined(__linux__)
  // Puts the idle tick on the first run loop the host offers: the host context's given to initialize,
  // the one given to the factory, the component handler's, the open editor's plug frame's. While none
  // does, the own timer thread carries it.
  // Called where one of them comes or goes, on the host's user-interface thread, under the mutex.
  void PlaceIdleTick();
  void LeaveRunLoop();
#endif
  // Tells the host of the parameters whose edits came on the own timer thread, by the values they hold
  // now: in the output changes of a process call (audio thread, wait-free), or as edits of the component
  // handler on the next idle tick on the host's thread, should the host give no output changes.
  void ReportPendingHostEdits(Steinberg::Vst::IParameterChanges* outputChanges) noexcept;
  void SendPendingHostEdits();
  // Applies the host's changes; the steps that stepped parameters took instead of the host's values
  // go to `stepped` (the output changes), when the host gave them.
  void ApplyParameterChanges(Steinberg::Vst::IParameterChanges* changes,
                             Steinberg::Vst::IParameterChanges* stepped) noexcept;
  // The audio of a process call, after its parameter changes.
  void ProcessAudio(Steinberg::Vst::ProcessData& data);
  void ProcessBlock32(Steinberg::Vst::ProcessData& data, int nIn, int nOut) noexcept;
  // The host's bypass: the input passes through, and the plug-in hears of the block.
  template <typename T>
  void ProcessBypassedBlock(T** inputs, int nIn, T** outputs, int nOut, int nFrames) noexcept;
  bool IsBypassId(Steinberg::Vst::ParamID id) const
  {
    return id == kBypassParamID;
  }
  // Whether an on/off or list parameter (the host bypass among them), given hostValue, holds another
  // value now: it only ever holds a step. Any thread.
  bool TookAnotherStep(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue hostValue);

  std::atomic<Steinberg::uint32> mRefCount{1};
  int mInitializeCount = 0;
  Steinberg::FUnknown* mHostContext = nullptr;
  Steinberg::Vst::IComponentHandler* mComponentHandler = nullptr;
#if defined(__linux__)
  // The run loops the host offers (through the context, the factory's context, the component handler,
  // the open editor's frame), the one that carries the idle tick with the tick's handler there, and
  // the own timer thread, started the first time none carries it.
  Steinberg::IPtr<Steinberg::Linux::IRunLoop> mContextRunLoop;
  Steinberg::IPtr<Steinberg::Linux::IRunLoop> mFactoryRunLoop;
  Steinberg::IPtr<Steinberg::Linux::IRunLoop> mHandlerRunLoop;
  Steinberg::IPtr<Steinberg::Linux::IRunLoop> mEditorRunLoop;
  Steinberg::IPtr<Steinberg::Linux::IRunLoop> mTickRunLoop;
  Steinberg::IPtr<IdleTimerHandler> mRunLoopTimer;
  std::unique_ptr<Timer> mThreadTimer;
#elif defined(_WIN32)
  std::unique_ptr<MessageQueueTimer> mMessageTimer;
#endif
  std::recursive_mutex mUIMutex;
  // Parameters whose host edits came on the own timer thread, until the host hears of them.
  AtomicParamSet mPendingHostEdits;

  int mBusChannels = 2;
  Steinberg::int32 mSampleSize = Steinberg::Vst::kSample32;
  // 32-bit processing goes through these 64-bit buffers, sized by setupProcessing.
  std::vector<double> mConversion;
  double* mConvIn[2] = {nullptr, nullptr};
  double* mConvOut[2] = {nullptr, nullptr};
  int mConversionFrames = 0;

  mutable std::mutex mChannelContextMutex;
  HostChannelInfo mChannelContext;
};

} // namespace iplug
