#pragma once
// One plug-in instance as a DAW drives it, through the VST3 interfaces only: created from the factory,
// initialised with its own host context, set up, processed, saved and restored. Every call checks the
// plug-in's result and is a host call (CallingThread.h); an optional interface the plug-in lacks is
// simply null here.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstchannelcontextinfo.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstprefetchablesupport.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "pluginterfaces/vst/ivstunits.h"
#include "tools/host/ComponentHandler.h"
#include "tools/host/HostContext.h"
#include "tools/host/Module.h"
#include "tools/host/ParameterChanges.h"

namespace kmhost
{

struct InstanceOptions
{
  // The class to create; null takes the module's first audio effect class.
  const ClassInfo* cls = nullptr;
  // Storage of the parameter changes per process call, in each direction.
  int maxParameterQueues = 64;
  int maxPointsPerQueue = 128;
};

// The channel context of IInfoListener::setChannelContextInfos; a field left empty is not sent.
struct ChannelInfo
{
  std::optional<std::string> name; // "channel name", sent as UTF-16
  std::optional<int64_t> index;    // "channel index"
  std::optional<uint32_t> color;   // "channel color", 0xAARRGGBB
};

// How the input bus of one process call is presented.
enum class InputBus
{
  kConnected,   // the caller's input channels
  kNullBuffers, // a bus with its channel count but a null channel-buffer array (an inactive bus)
  kAbsent       // no input bus at all: numInputs 0 and a null bus array
};

struct ProcessOptions
{
  // Steinberg::Vst::ProcessModes; -1 takes the mode of the last setupProcessing.
  Steinberg::int32 processMode = -1;
  InputBus inputBus = InputBus::kConnected;
  // Pass a ProcessContext (sample rate and a running sample position), or null.
  bool withContext = true;
};

class Instance
{
public:
  // Creates and initialises one instance with the given context. Null with a reason in error when the
  // factory makes no component, the component has no IAudioProcessor or initialize fails.
  static std::unique_ptr<Instance> Create(std::shared_ptr<Module> module,
                                          Steinberg::IPtr<HostContext> context,
                                          const InstanceOptions& options, std::string& error);
  // Stops processing, deactivates and terminates, as a DAW removing the plug-in.
  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  Steinberg::Vst::IComponent* Component() const { return component.get(); }
  Steinberg::Vst::IAudioProcessor* Processor() const { return processor.get(); }
  // The component itself for a single-component plug-in, else the separate controller; may be null.
  Steinberg::Vst::IEditController* Controller() const { return controller.get(); }
  bool HasSeparateController() const { return separateController; }
  Steinberg::Vst::IUnitInfo* UnitInfo() const { return unitInfo.get(); }
  Steinberg::Vst::ChannelContext::IInfoListener* InfoListener() const { return infoListener.get(); }
  Steinberg::Vst::IPrefetchableSupport* PrefetchableSupport() const { return prefetchable.get(); }
  Steinberg::Vst::IProcessContextRequirements* ContextRequirements() const
  {
    return contextRequirements.get();
  }
  HostContext& Context() const { return *context; }
  ComponentHandler& Handler() const { return *handler; }

  // Set-up, on the calling (user-interface) thread. Channels: 1 (mono) or 2 (stereo) per bus.
  Steinberg::tresult SetBusArrangements(int inputChannels, int outputChannels);
  Steinberg::tresult ActivateMainBuses(bool active);
  Steinberg::tresult SetupProcessing(double sampleRate, int maxBlockSize,
                                     Steinberg::int32 sampleSize = Steinberg::Vst::kSample32,
                                     Steinberg::int32 processMode = Steinberg::Vst::kRealtime);
  Steinberg::tresult SetActive(bool active);
  Steinberg::tresult SetProcessing(bool processing);
  // Arrangements, main buses on, setupProcessing, setActive(true), setProcessing(true): stops at the
  // first failure and returns it. setProcessing may answer kNotImplemented, which counts as success.
  Steinberg::tresult Start(int channels, double sampleRate, int maxBlockSize,
                           Steinberg::int32 sampleSize = Steinberg::Vst::kSample32,
                           Steinberg::int32 processMode = Steinberg::Vst::kRealtime);
  // setProcessing(false) and setActive(false) where they are on.
  void Stop();

  // One process call, on the audio thread; the host's part allocates nothing. The input changes are
  // sent and then emptied; the output changes are emptied before the call and hold the plug-in's after.
  Steinberg::tresult Process(float* const* inputs, int inputChannels, float* const* outputs,
                             int outputChannels, int frames, const ProcessOptions& options = {});
  Steinberg::tresult Process(double* const* inputs, int inputChannels, double* const* outputs,
                             int outputChannels, int frames, const ProcessOptions& options = {});
  // The output bus's silence flags as the plug-in left them in the last process call.
  Steinberg::uint64 OutputSilenceFlags() const { return outputSilenceFlags; }
  ParameterChanges& InputChanges() const { return *inputChanges; }
  ParameterChanges& OutputChanges() const { return *outputChanges; }

  // State through the host's memory stream. GetState fills bytes with what was written, whatever the
  // result; SetState also hands the state to a separate controller.
  Steinberg::tresult GetState(std::vector<uint8_t>& bytes);
  Steinberg::tresult SetState(const std::vector<uint8_t>& bytes);

  // Parameters through the controller; empty or kNoInterface without one.
  std::vector<Steinberg::Vst::ParameterInfo> Parameters() const;
  std::optional<std::string> ParamText(Steinberg::Vst::ParamID id, double normalized) const;
  std::optional<double> ParamFromText(Steinberg::Vst::ParamID id, const std::string& text) const;
  std::optional<double> ParamNormalized(Steinberg::Vst::ParamID id) const;
  std::optional<double> PlainToNormalized(Steinberg::Vst::ParamID id, double plain) const;
  std::optional<double> NormalizedToPlain(Steinberg::Vst::ParamID id, double normalized) const;
  // The host's own control of a parameter: through setParamNormalized (the value also goes to the
  // processor when the handler echoes), or, acting as Ardour, to the processor's next call alone.
  Steinberg::tresult SetParamNormalized(Steinberg::Vst::ParamID id, double normalized);
  // What the host shows of a parameter, read on its user-interface thread: the controller's value, or,
  // acting as Ardour, the host's copy, handed to the controller first when it changed since last read.
  std::optional<double> Shown(Steinberg::Vst::ParamID id);

  // kNoInterface when the plug-in has no IInfoListener.
  Steinberg::tresult SetChannelContext(const ChannelInfo& channel);

  // Terminates now (once); the destructor does it otherwise.
  Steinberg::tresult Terminate();

private:
  Instance(std::shared_ptr<Module> module, Steinberg::IPtr<HostContext> context,
           const InstanceOptions& options);
  bool Initialize(const ClassInfo& cls, std::string& error);
  bool CreateSeparateController(std::string& error);
  template <typename Sample>
  Steinberg::tresult ProcessBlock(Sample* const* inputs, int inputChannels, Sample* const* outputs,
                                  int outputChannels, int frames, const ProcessOptions& options);

  // Declared first: the module stays loaded until every interface below is released.
  std::shared_ptr<Module> module;
  Steinberg::IPtr<HostContext> context;
  Steinberg::IPtr<ComponentHandler> handler;
  Steinberg::IPtr<ParameterChanges> inputChanges;
  Steinberg::IPtr<ParameterChanges> outputChanges;
  Steinberg::IPtr<Steinberg::Vst::IComponent> component;
  Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> processor;
  Steinberg::IPtr<Steinberg::Vst::IEditController> controller;
  Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> componentConnection;
  Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> controllerConnection;
  Steinberg::IPtr<Steinberg::Vst::IUnitInfo> unitInfo;
  Steinberg::IPtr<Steinberg::Vst::ChannelContext::IInfoListener> infoListener;
  Steinberg::IPtr<Steinberg::Vst::IPrefetchableSupport> prefetchable;
  Steinberg::IPtr<Steinberg::Vst::IProcessContextRequirements> contextRequirements;

  bool separateController = false;
  bool controllerInitialized = false;
  bool initialized = false;
  bool active = false;
  bool processing = false;
  Steinberg::Vst::ProcessSetup setup{Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, 0, 0.0};
  Steinberg::Vst::ProcessContext processContext{};
  Steinberg::uint64 outputSilenceFlags = 0;
};

} // namespace kmhost
