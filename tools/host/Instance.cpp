/*
 * Drives one plug-in instance through the VST3 life cycle. Create picks a class and Initialize
 * makes the component. Initialize takes the controller from the component or from a separate
 * class, then connects the two and copies the component state across. Start sets the arrangement,
 * buses, setup, activation and processing in that order; Stop and Terminate undo these steps in
 * reverse. ProcessBlock builds one ProcessData per block. Its parameter change lists are shared
 * with the ComponentHandler, which feeds echoes in and takes the output changes. Every call into
 * the plug-in runs under a HostCall or ProcessCall guard.
 */
#include "tools/host/Instance.h"

#include <type_traits>

#include "pluginterfaces/vst/vstspeaker.h"
#include "tools/host/AttributeList.h"
#include "tools/host/MemoryStream.h"
#include "tools/host/Utf16.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace kmhost
{
namespace
{

// Names the common results for error messages; any other value is written as "result " followed by
// its decimal number.
std::string ResultText(tresult r)
{
  switch (r)
  {
  case kResultOk:
    return "kResultOk";
  case kResultFalse:
    return "kResultFalse";
  case kNoInterface:
    return "kNoInterface";
  case kInvalidArgument:
    return "kInvalidArgument";
  case kNotImplemented:
    return "kNotImplemented";
  case kInternalError:
    return "kInternalError";
  case kNotInitialized:
    return "kNotInitialized";
  case kOutOfMemory:
    return "kOutOfMemory";
  default:
    return "result " + std::to_string(r);
  }
}

// Only 1 and 2 channels have an arrangement, so SetBusArrangements(3, 3) returns kInvalidArgument
// without calling the plug-in.
std::optional<SpeakerArrangement> ArrangementOf(int channels)
{
  if (channels == 1) return SpeakerArr::kMono;
  if (channels == 2) return SpeakerArr::kStereo;
  return std::nullopt;
}

} // namespace

// On Linux the handler receives the run loop only when it is offered at the component handler.
// Both change lists take their sizes from options.
Instance::Instance(std::shared_ptr<Module> loadedModule, IPtr<HostContext> hostContext,
                   const InstanceOptions& options)
    : module(std::move(loadedModule)), context(std::move(hostContext)),
#if defined(__linux__)
      handler(MakeHostObject<ComponentHandler>(context->LoopOfferedBy(RunLoopOffer::kComponentHandler))),
#else
      handler(MakeHostObject<ComponentHandler>()),
#endif
      inputChanges(MakeHostObject<ParameterChanges>(options.maxParameterQueues, options.maxPointsPerQueue)),
      outputChanges(MakeHostObject<ParameterChanges>(options.maxParameterQueues, options.maxPointsPerQueue))
{
}

std::unique_ptr<Instance> Instance::Create(std::shared_ptr<Module> module, IPtr<HostContext> context,
                                           const InstanceOptions& options, std::string& error)
{
  if (!module || !context)
  {
    error = "no module or no host context";
    return nullptr;
  }
  // A class given in options takes precedence over the module's own choice.
  const ClassInfo* cls = options.cls ? options.cls : module->FindClass();
  if (!cls)
  {
    error = "the module has no audio effect class";
    return nullptr;
  }
  // If Initialize fails, the unique_ptr destroys the instance. Its destructor's Terminate then
  // returns early unless initialize had already succeeded.
  std::unique_ptr<Instance> instance(new Instance(std::move(module), std::move(context), options));
  if (!instance->Initialize(*cls, error)) return nullptr;
  return instance;
}

bool Instance::Initialize(const ClassInfo& cls, std::string& error)
{
  const HostCall call;
  void* made = nullptr;
  const tresult created = module->Factory()->createInstance(cls.info.cid, IComponent::iid.toTUID(), &made);
  if (created != kResultOk || !made)
  {
    // For example, "createInstance gave kResultFalse and no object".
    error = "createInstance gave " + ResultText(created) + (made ? "" : " and no object");
    return false;
  }
  // owned adopts the reference createInstance returned without adding another.
  component = owned(static_cast<IComponent*>(made));
  processor = QueryInterface<IAudioProcessor>(component);
  if (!processor)
  {
    error = "the component has no IAudioProcessor";
    return false;
  }
  // Null here means the controller lives in another class, which is created only after the
  // component has been initialized.
  controller = QueryInterface<IEditController>(component);
  const tresult init = component->initialize(context->Unknown());
  if (init != kResultOk)
  {
    error = "initialize gave " + ResultText(init);
    return false;
  }
  // Set before the controller steps, so the destructor terminates the component even if those
  // steps fail.
  initialized = true;
  // The result is not checked. When no separate controller can be made, error carries the reason,
  // Initialize still succeeds, and the parameter methods answer nullopt or kNoInterface.
  if (!controller) CreateSeparateController(error);
  if (controller) controller->setComponentHandler(handler);

  // Unit info and the channel-context listener are looked for on the controller first, then on the
  // component.
  unitInfo = QueryInterface<IUnitInfo>(controller);
  if (!unitInfo) unitInfo = QueryInterface<IUnitInfo>(component);
  infoListener = QueryInterface<ChannelContext::IInfoListener>(controller);
  if (!infoListener) infoListener = QueryInterface<ChannelContext::IInfoListener>(component);
  prefetchable = QueryInterface<IPrefetchableSupport>(component);
  contextRequirements = QueryInterface<IProcessContextRequirements>(component);
  return true;
}

bool Instance::CreateSeparateController(std::string& error)
{
  TUID cid{};
  // Returns false without an error message when the component names no controller class.
  if (component->getControllerClassId(cid) != kResultOk) return false;
  void* made = nullptr;
  const tresult created = module->Factory()->createInstance(cid, IEditController::iid.toTUID(), &made);
  if (created != kResultOk || !made)
  {
    error = "the controller class gave " + ResultText(created);
    return false;
  }
  IPtr<IEditController> separate = owned(static_cast<IEditController*>(made));
  const tresult init = separate->initialize(context->Unknown());
  if (init != kResultOk)
  {
    error = "the controller's initialize gave " + ResultText(init);
    return false;
  }
  // Assigned only after initialize succeeds; otherwise separate releases the failed controller on
  // return.
  controller = separate;
  separateController = true;
  controllerInitialized = true;
  componentConnection = QueryInterface<IConnectionPoint>(component);
  controllerConnection = QueryInterface<IConnectionPoint>(controller);
  // Connected in both directions, and only when both sides answer IConnectionPoint.
  if (componentConnection && controllerConnection)
  {
    componentConnection->connect(controllerConnection);
    controllerConnection->connect(componentConnection);
  }
  auto stream = MakeHostObject<MemoryStream>();
  // The stream is rewound because getState leaves its position at the end of what it wrote.
  if (component->getState(stream) == kResultOk && stream->seek(0, IBStream::kIBSeekSet, nullptr) == kResultOk)
    controller->setComponentState(stream);
  return true;
}

Instance::~Instance()
{
  Terminate();
}

tresult Instance::Terminate()
{
  const HostCall call;
  // A second Terminate returns kNotInitialized, so the destructor does nothing after an explicit
  // Terminate.
  if (!initialized) return kNotInitialized;
  Stop();
  if (componentConnection && controllerConnection)
  {
    componentConnection->disconnect(controllerConnection);
    controllerConnection->disconnect(componentConnection);
  }
  // The controller is terminated before the component, the reverse of the order in which they were
  // initialized.
  if (controllerInitialized)
  {
    controller->terminate();
    controllerInitialized = false;
  }
  // Cleared before the component's terminate, so a failing terminate is not repeated by the
  // destructor.
  initialized = false;
  return component->terminate();
}

tresult Instance::SetBusArrangements(int inputChannels, int outputChannels)
{
  const HostCall call;
  std::optional<SpeakerArrangement> in = ArrangementOf(inputChannels);
  std::optional<SpeakerArrangement> out = ArrangementOf(outputChannels);
  if (!in || !out) return kInvalidArgument;
  // Exactly one bus in each direction.
  return processor->setBusArrangements(&*in, 1, &*out, 1);
}

tresult Instance::ActivateMainBuses(bool on)
{
  const HostCall call;
  for (const BusDirection dir : {kInput, kOutput})
  {
    // A direction with no audio bus is skipped, so an effect without an input bus still gets its
    // output bus activated.
    if (component->getBusCount(kAudio, dir) <= 0) continue;
    const tresult r = component->activateBus(kAudio, dir, 0, on);
    if (r != kResultOk) return r;
  }
  return kResultOk;
}

tresult Instance::SetupProcessing(double sampleRate, int maxBlockSize, int32 sampleSize, int32 processMode)
{
  const HostCall call;
  // Kept so that ProcessBlock can fall back to this processMode.
  setup = {processMode, sampleSize, maxBlockSize, sampleRate};
  ProcessSetup request = setup; // the plug-in receives a non-const reference
  // Keeps the process context's sample rate in step with the setup.
  processContext.sampleRate = sampleRate;
  return processor->setupProcessing(request);
}

tresult Instance::SetActive(bool on)
{
  const HostCall call;
  const tresult r = component->setActive(on);
  // active changes only when the plug-in accepts.
  if (r == kResultOk) active = on;
  return r;
}

tresult Instance::SetProcessing(bool on)
{
  const HostCall call;
  const tresult r = processor->setProcessing(on);
  // The interface lets a plug-in answer kNotImplemented here; it still processes.
  if (r == kResultOk || r == kNotImplemented) processing = on;
  return r;
}

tresult Instance::Start(int channels, double sampleRate, int maxBlockSize, int32 sampleSize,
                        int32 processMode)
{
  // The same count on both sides: Start(2, ...) sets stereo in and stereo out.
  tresult r = SetBusArrangements(channels, channels);
  if (r == kResultOk) r = ActivateMainBuses(true);
  if (r == kResultOk) r = SetupProcessing(sampleRate, maxBlockSize, sampleSize, processMode);
  if (r == kResultOk) r = SetActive(true);
  if (r == kResultOk)
  {
    r = SetProcessing(true);
    // Start treats kNotImplemented as success, just as SetProcessing does.
    if (r == kNotImplemented) r = kResultOk;
  }
  return r;
}

void Instance::Stop()
{
  // Only the steps that were done are undone. Both flags are cleared afterwards, even when the
  // plug-in refuses.
  if (processing) SetProcessing(false);
  if (active) SetActive(false);
  processing = false;
  active = false;
}

template <typename Sample>
tresult Instance::ProcessBlock(Sample* const* inputs, int inputChannels, Sample* const* outputs,
                               int outputChannels, int frames, const ProcessOptions& options)
{
  const ProcessCall call;
  constexpr bool kIs32 = std::is_same_v<Sample, float>;
  AudioBusBuffers in;
  AudioBusBuffers out;
  auto setBuffers = [](AudioBusBuffers& bus, Sample* const* channels)
  {
    // AudioBusBuffers holds non-const pointers, hence the const_cast; only the member for this
    // sample size is set.
    if constexpr (kIs32)
      bus.channelBuffers32 = const_cast<Sample**>(channels);
    else
      bus.channelBuffers64 = const_cast<Sample**>(channels);
  };
  ProcessData data;
  // A negative processMode in options means the one from the last SetupProcessing.
  data.processMode = options.processMode >= 0 ? options.processMode : setup.processMode;
  data.symbolicSampleSize = kIs32 ? kSample32 : kSample64;
  data.numSamples = frames;
  // With kAbsent there is no input bus at all. Any other value gives one bus with the channel
  // count, and its buffers are null unless kConnected.
  if (options.inputBus != InputBus::kAbsent)
  {
    in.numChannels = inputChannels;
    setBuffers(in, options.inputBus == InputBus::kConnected ? inputs : nullptr);
    data.numInputs = 1;
    data.inputs = &in;
  }
  out.numChannels = outputChannels;
  setBuffers(out, outputs);
  data.numOutputs = 1;
  data.outputs = &out;
  // Cleared before processing, so after the call the list holds only this block's output; the
  // handler's echoes are added to the queued input changes.
  outputChanges->Clear();
  handler->TakeEchoes(*inputChanges);
  data.inputParameterChanges = inputChanges.get();
  data.outputParameterChanges = outputChanges.get();
  if (options.withContext)
  {
    // Only continuous time is flagged as valid.
    processContext.state = ProcessContext::kContTimeValid;
    data.processContext = &processContext;
  }
  const tresult r = processor->process(data);
  // The plug-in's output changes go to the handler before the input list is cleared. Clearing it
  // delivers each queued change in one block only.
  handler->TakeOutputChanges(*outputChanges);
  outputSilenceFlags = out.silenceFlags;
  inputChanges->Clear();
  // Time advances only for positive frames: after two 512-frame blocks both counters have grown by
  // 1024.
  if (frames > 0)
  {
    processContext.projectTimeSamples += frames;
    processContext.continousTimeSamples += frames;
  }
  return r;
}

tresult Instance::Process(float* const* inputs, int inputChannels, float* const* outputs, int outputChannels,
                          int frames, const ProcessOptions& options)
{
  return ProcessBlock(inputs, inputChannels, outputs, outputChannels, frames, options);
}

tresult Instance::Process(double* const* inputs, int inputChannels, double* const* outputs,
                          int outputChannels, int frames, const ProcessOptions& options)
{
  return ProcessBlock(inputs, inputChannels, outputs, outputChannels, frames, options);
}

tresult Instance::GetState(std::vector<uint8_t>& bytes)
{
  const HostCall call;
  auto stream = MakeHostObject<MemoryStream>();
  const tresult r = component->getState(stream);
  // The bytes are copied even when getState fails, so they may be partial.
  bytes = stream->Bytes();
  return r;
}

tresult Instance::SetState(const std::vector<uint8_t>& bytes)
{
  const HostCall call;
  auto stream = MakeHostObject<MemoryStream>(bytes);
  const tresult r = component->setState(stream);
  // Only a separate controller needs the state, read from the rewound stream.
  if (r == kResultOk && separateController && stream->seek(0, IBStream::kIBSeekSet, nullptr) == kResultOk)
    controller->setComponentState(stream);
  return r;
}

std::vector<ParameterInfo> Instance::Parameters() const
{
  const HostCall call;
  std::vector<ParameterInfo> infos;
  if (!controller) return infos;
  const int32 count = controller->getParameterCount();
  for (int32 i = 0; i < count; ++i)
  {
    ParameterInfo info{};
    // Entries that fail are skipped, so a position in the vector need not equal the plug-in's
    // parameter index.
    if (controller->getParameterInfo(i, info) == kResultOk) infos.push_back(info);
  }
  return infos;
}

std::optional<std::string> Instance::ParamText(ParamID id, double normalized) const
{
  const HostCall call;
  String128 text{};
  if (!controller || controller->getParamStringByValue(id, normalized, text) != kResultOk)
    return std::nullopt;
  return ToUtf8(text, 128);
}

std::optional<double> Instance::ParamFromText(ParamID id, const std::string& text) const
{
  const HostCall call;
  String16 units = ToUtf16(text);
  // Stays 0 unless the plug-in writes it; any result other than kResultOk gives nullopt.
  ParamValue value = 0;
  if (!controller || controller->getParamValueByString(id, units.data(), value) != kResultOk)
    return std::nullopt;
  return value;
}

std::optional<double> Instance::ParamNormalized(ParamID id) const
{
  const HostCall call;
  return controller ? std::optional<double>(controller->getParamNormalized(id)) : std::nullopt;
}

std::optional<double> Instance::PlainToNormalized(ParamID id, double plain) const
{
  const HostCall call;
  return controller ? std::optional<double>(controller->plainParamToNormalized(id, plain)) : std::nullopt;
}

std::optional<double> Instance::NormalizedToPlain(ParamID id, double normalized) const
{
  const HostCall call;
  return controller ? std::optional<double>(controller->normalizedParamToPlain(id, normalized))
                    : std::nullopt;
}

tresult Instance::SetParamNormalized(ParamID id, double normalized)
{
  const HostCall call;
  if (!controller) return kNoInterface;
  // In this mode the change goes only to the handler's ControlChanged, and the controller is not
  // called here.
  if (handler->ActsAsArdour())
  {
    handler->ControlChanged(id, normalized);
    return kResultOk;
  }
  // The change is queued for the next process block before the controller sees it.
  handler->QueueForProcessor(id, normalized);
  return controller->setParamNormalized(id, normalized);
}

std::optional<double> Instance::Shown(ParamID id)
{
  const HostCall call;
  if (!controller) return std::nullopt;
  bool marked = false;
  // A copy marked by the handler is first pushed to the controller and then returned; without a
  // copy, the controller's own value is returned.
  const std::optional<ParamValue> copy = handler->ReadCopy(id, marked);
  if (!copy) return controller->getParamNormalized(id);
  if (marked) controller->setParamNormalized(id, *copy);
  return *copy;
}

tresult Instance::SetChannelContext(const ChannelInfo& channel)
{
  const HostCall call;
  if (!infoListener) return kNoInterface;
  auto list = MakeHostObject<AttributeList>();
  // Only the fields that are present are set; the name is converted to UTF-16.
  if (channel.name) list->setString(ChannelContext::kChannelNameKey, ToUtf16(*channel.name).c_str());
  if (channel.index) list->setInt(ChannelContext::kChannelIndexKey, *channel.index);
  if (channel.color) list->setInt(ChannelContext::kChannelColorKey, *channel.color);
  return infoListener->setChannelContextInfos(list);
}

} // namespace kmhost
