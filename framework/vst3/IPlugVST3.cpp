/*
 * Puts one object in the host's hands as VST3 component, audio processor, edit controller and unit
 * info, so state, parameters and the editor share one instance. Host calls arrive through the
 * interface methods, mostly under the recursive mUIMutex, and are turned into calls on the plug-in
 * base classes. An idle tick runs on the host's user-interface thread: on Linux on a run loop
 * offered by the host (context, factory, component handler or editor, in that order), else on a
 * thread of its own; on Windows on a message-queue timer. Parameter edits made on that own thread
 * wait in mPendingHostEdits until process() or a tick on the host's thread tells the host. State
 * is the plug-in's serialized state followed by one int32 bypass word.
 */
#include "framework/vst3/IPlugVST3.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/vst3/PlugView.h"
#include "framework/vst3/PluginFactory.h"
#include "framework/vst3/Utf16.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/vstspeaker.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace iplug
{

// Every VST3 entry point answers with a result code; nothing may throw into the host.
#define KM_VST3_GUARD(failure)                                                                               \
  catch (...)                                                                                                \
  {                                                                                                          \
    return failure;                                                                                          \
  }

#if defined(__linux__)
// The idle tick on the host's run loop: the host calls onTimer on its user-interface thread. The
// host holds references of its own and may let go of them (or even call once more) after
// unregisterTimer: the plug-in detaches the handler first, so a late call does nothing, and the last
// reference, whoever holds it, deletes it.
class IPlugVST3::IdleTimerHandler final : public Linux::ITimerHandler
{
public:
  // Keeps a plain pointer to the plug-in, not a reference; Detach clears it, and the handler never
  // outlives its use through it.
  explicit IdleTimerHandler(IPlugVST3& plug) : mPlug(&plug) {}
  IdleTimerHandler(const IdleTimerHandler&) = delete;
  IdleTimerHandler& operator=(const IdleTimerHandler&) = delete;

  // Each successful answer adds a reference that the caller must release. Any other id gets null
  // and kNoInterface.
  tresult PLUGIN_API queryInterface(const TUID queried, void** obj) override
  {
    if (FUnknownPrivate::iidEqual(queried, FUnknown::iid) ||
        FUnknownPrivate::iidEqual(queried, Linux::ITimerHandler::iid))
    {
      addRef();
      *obj = this;
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  // An increment needs no ordering, so relaxed is enough here.
  uint32 PLUGIN_API addRef() override { return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1; }
  uint32 PLUGIN_API release() override
  {
    // Acquire-release makes every use by another thread happen before the delete that the last
    // release performs.
    const uint32 left = mRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }
  // The acquire load pairs with Detach's release store: once Detach has run, a call still arriving
  // from the host does nothing.
  void PLUGIN_API onTimer() override
  {
    if (IPlugVST3* plug = mPlug.load(std::memory_order_acquire)) plug->IdleTick();
  }
  // User-interface thread: no tick reaches the plug-in after this.
  void Detach() { mPlug.store(nullptr, std::memory_order_release); }

private:
  // Private: only release() may delete the handler.
  ~IdleTimerHandler() = default;

  std::atomic<IPlugVST3*> mPlug;
  // Starts at 1 for the creator's reference, which owned() adopts without adding another.
  std::atomic<uint32> mRefCount{1};
};

// The run loop an object of the host's answers, or null.
static IPtr<Linux::IRunLoop> OfferedRunLoop(FUnknown* offerer)
{
  // On success queryInterface has already added a reference; owned() adopts it, so the IPtr's
  // release balances it. A null offerer, a failed query or a null answer all give an empty IPtr.
  void* runLoop = nullptr;
  if (!offerer || offerer->queryInterface(Linux::IRunLoop::iid, &runLoop) != kResultOk || !runLoop)
    return nullptr;
  return owned(static_cast<Linux::IRunLoop*>(runLoop));
}
#endif

// The pending-edit set is sized for the plug-in's parameters, not for the extra bypass parameter.
IPlugVST3::IPlugVST3(const InstanceInfo&, const Config& config)
    : IPlugAPIBase(config), IPlugProcessor(config), mPendingHostEdits(config.nParams)
{
  // At least one channel even when the configuration has no outputs: with MaxNChannels(kOutput) at
  // 0, the bus is reported as mono.
  mBusChannels = std::max(1, MaxNChannels(kOutput));
}

// The timer stops before any member goes, so no tick runs into a half-destroyed object.
IPlugVST3::~IPlugVST3()
{
  StopIdleTimer();
  // A host may release an instance without terminating it.
  if (mComponentHandler) mComponentHandler->release();
  // References taken in initialize and setComponentHandler; terminate nulls them, so they are not
  // released twice.
  if (mHostContext) mHostContext->release();
}

// FUnknown ------------------------------------------------------------------------------------

tresult PLUGIN_API IPlugVST3::queryInterface(const TUID iid, void** obj)
{
  // A null out-pointer is refused before anything else is touched.
  if (!obj) return kInvalidArgument;
  // Adds the reference the caller owns before handing the pointer out.
  auto answer = [&](FUnknown* unknown)
  {
    addRef();
    *obj = unknown;
    return kResultOk;
  };
  // FUnknown and IPluginBase resolve through IComponent, so every query for the base identity
  // yields the same pointer.
  if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) ||
      FUnknownPrivate::iidEqual(iid, Steinberg::IPluginBase::iid) ||
      FUnknownPrivate::iidEqual(iid, IComponent::iid))
    return answer(static_cast<IComponent*>(this));
  if (FUnknownPrivate::iidEqual(iid, IAudioProcessor::iid))
    return answer(static_cast<IAudioProcessor*>(this));
  // The controller interface comes from the same object: there is no separate controller class.
  if (FUnknownPrivate::iidEqual(iid, IEditController::iid))
    return answer(static_cast<IEditController*>(this));
  if (FUnknownPrivate::iidEqual(iid, IUnitInfo::iid)) return answer(static_cast<IUnitInfo*>(this));
  if (FUnknownPrivate::iidEqual(iid, Vst::ChannelContext::IInfoListener::iid))
    return answer(static_cast<Vst::ChannelContext::IInfoListener*>(this));
  if (FUnknownPrivate::iidEqual(iid, IPrefetchableSupport::iid))
    return answer(static_cast<IPrefetchableSupport*>(this));
  if (FUnknownPrivate::iidEqual(iid, IProcessContextRequirements::iid))
    return answer(static_cast<IProcessContextRequirements*>(this));
  *obj = nullptr;
  return kNoInterface;
}

uint32 PLUGIN_API IPlugVST3::addRef()
{
  return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32 PLUGIN_API IPlugVST3::release()
{
  // Same scheme as the timer handler: the release that reaches zero deletes the instance.
  const uint32 left = mRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return left;
}

// IPluginBase -----------------------------------------------------------------------------------

tresult PLUGIN_API IPlugVST3::initialize(FUnknown* context)
{
  try
  {
    // Recursive, because terminate below takes the same lock from inside this call.
    std::lock_guard<std::recursive_mutex> lock(mUIMutex);
    // A single-component plug-in may be initialised as component and as controller: once is enough.
    if (mInitializeCount++ > 0) return kResultOk;
    if (context)
    {
      // Held until terminate or the destructor releases it.
      context->addRef();
      mHostContext = context;
#if defined(__linux__)
      // The context's run loop takes precedence over every other place for the idle tick.
      mContextRunLoop = OfferedRunLoop(context);
#endif
    }
#if defined(__linux__)
    // Taken now and held: the host may release the factory, and with it that context, while this
    // instance lives.
    mFactoryRunLoop = OfferedRunLoop(CPluginFactory::CurrentHostContext());
#endif
    // Creating the timer can throw, as the Windows message-queue timer does when it gets no
    // window.
    try
    {
      StartIdleTimer();
    }
    catch (...)
    {
      // Without its idle tick the instance cannot work: the host sees a failed initialize and gets
      // back everything it handed over.
      terminate();
      // The count was raised to 1 above, so terminate takes it back to 0 and releases the context
      // and run loops taken so far.
      return kResultFalse;
    }
    return kResultOk;
  }
  // Any exception ends as kInternalError rather than reaching the host.
  KM_VST3_GUARD(kInternalError)
}

tresult PLUGIN_API IPlugVST3::terminate()
{
  try
  {
    StopIdleTimer();
    std::lock_guard<std::recursive_mutex> lock(mUIMutex);
    // With a count of 2 the first terminate leaves 1 and returns; the second reaches 0 and
    // releases everything. At 0 (terminate without initialize) the count stays 0 and the releases
    // below still run.
    if (mInitializeCount > 0 && --mInitializeCount > 0) return kResultOk;
    mInitializeCount = 0;
#if defined(__linux__)
    mContextRunLoop = nullptr;
    mFactoryRunLoop = nullptr;
    mHandlerRunLoop = nullptr;
#endif
    // Nulled after release so the destructor does not release it a second time.
    if (mComponentHandler)
    {
      mComponentHandler->release();
      mComponentHandler = nullptr;
    }
    if (mHostContext)
    {
      mHostContext->release();
      mHostContext = nullptr;
    }
    return kResultOk;
  }
  KM_VST3_GUARD(kInternalError)
}

void IPlugVST3::StartIdleTimer()
{
#if defined(__linux__)
  // On Linux the tick goes wherever PlaceIdleTick decides from the run loops known so far.
  PlaceIdleTick();
#elif defined(_WIN32)
  // Only on the user-interface thread: the editor's window calls the plug-in from there without the
  // lock, so a tick on a thread of its own would race it. No timer window means no instance.
  mMessageTimer = std::make_unique<MessageQueueTimer>([this] { IdleTick(); }, kIdleTimerMs);
#endif
}

// Runs on whichever thread ticks; the lock keeps it from overlapping host calls that take
// mUIMutex.
void IPlugVST3::IdleTick() noexcept
{
  try
  {
    std::lock_guard<std::recursive_mutex> lock(mUIMutex);
    // Pending edits go out through the component handler only from the host's thread; on the own
    // thread they stay queued.
    if (OnHostThread()) SendPendingHostEdits();
#if defined(__linux__)
    else if (mTickRunLoop)
      return; // the host's run loop carries the tick
#endif
    // Reached once per tick from one place: when a host run loop carries the tick, the
    // still-running own thread returns above instead.
    OnTimer();
  }
  catch (...)
  {
  }
}

#if defined(__linux__)
// Does nothing before initialize, so a handler or editor arriving earlier only records its run
// loop.
void IPlugVST3::PlaceIdleTick()
{
  if (mInitializeCount == 0) return;
  // Priority order: context, factory, component handler, editor. With none of them, wanted is
  // null.
  Linux::IRunLoop* wanted = mContextRunLoop   ? mContextRunLoop.get()
                            : mFactoryRunLoop ? mFactoryRunLoop.get()
                            : mHandlerRunLoop ? mHandlerRunLoop.get()
                                              : mEditorRunLoop.get();
  // Re-registers only when the choice changes, so repeated calls with the same run loops keep the
  // current timer.
  if (wanted != mTickRunLoop.get())
  {
    // The old registration goes first, so two run loops never tick at once.
    LeaveRunLoop();
    if (wanted)
    {
      // owned() adopts the handler's initial reference; the host adds its own when registering.
      auto handler = owned(new IdleTimerHandler(*this));
      // When registration fails the local IPtr drops the only reference, mTickRunLoop stays null,
      // and the own thread starts below.
      if (wanted->registerTimer(handler, kIdleTimerMs) == kResultOk)
      {
        mTickRunLoop = wanted;
        mRunLoopTimer = handler;
      }
    }
  }
  // Once started, the own thread ticks until terminate: stopping it here would mean waiting for a tick
  // that waits for this thread's lock.
  if (!mTickRunLoop && !mThreadTimer)
    mThreadTimer = std::make_unique<Timer>([this] { IdleTick(); }, kIdleTimerMs);
}

// Detach comes before unregisterTimer, so a tick the host delivers during or after unregistering
// finds no plug-in.
void IPlugVST3::LeaveRunLoop()
{
  if (mRunLoopTimer)
  {
    mRunLoopTimer->Detach();
    mTickRunLoop->unregisterTimer(mRunLoopTimer);
    mRunLoopTimer = nullptr; // the host may hold the handler a while longer
  }
  // Cleared even when no handler was registered, so PlaceIdleTick compares against null
  // afterwards.
  mTickRunLoop = nullptr;
}

// A null run loop removes the editor's; the tick then moves to another run loop or to the own
// thread.
void IPlugVST3::SetEditorRunLoop(Linux::IRunLoop* runLoop)
{
  std::lock_guard<std::recursive_mutex> lock(mUIMutex);
  mEditorRunLoop = runLoop;
  PlaceIdleTick();
}
#endif

// On Linux only the own timer thread counts as not the host's; on Windows every tick comes through
// the user-interface thread's message queue.
bool IPlugVST3::OnHostThread() const noexcept
{
#if defined(__linux__)
  return !(mThreadTimer && mThreadTimer->OnOwnThread());
#else
  return true;
#endif
}

void IPlugVST3::StopIdleTimer()
{
#if defined(__linux__)
  // Without the lock: the thread's last tick may be waiting for it.
  if (mThreadTimer) mThreadTimer->Stop();
  // Stopping above waited without the lock; resetting and leaving the run loop take it, as
  // PlaceIdleTick does.
  std::lock_guard<std::recursive_mutex> lock(mUIMutex);
  mThreadTimer.reset();
  LeaveRunLoop();
#elif defined(_WIN32)
  if (mMessageTimer)
  {
    // Stop returns once the timer window's thread has destroyed the window, so no IdleTick follows
    // the reset.
    mMessageTimer->Stop();
    mMessageTimer.reset();
  }
#endif
}

// IComponent ------------------------------------------------------------------------------------

tresult PLUGIN_API IPlugVST3::getControllerClassId(TUID)
{
  // The controller is this object: hosts query IEditController from the component.
  return kNotImplemented;
}

// Any I/O mode is accepted and ignored.
tresult PLUGIN_API IPlugVST3::setIoMode(IoMode)
{
  return kResultOk;
}

// One audio bus per direction and no event buses.
int32 PLUGIN_API IPlugVST3::getBusCount(MediaType type, BusDirection)
{
  return type == kAudio ? 1 : 0;
}

// Input and output report the same channel count, the one setBusArrangements last accepted.
tresult PLUGIN_API IPlugVST3::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus)
{
  if (type != kAudio || index != 0) return kInvalidArgument;
  bus.mediaType = kAudio;
  bus.direction = dir;
  bus.channelCount = mBusChannels;
  // String128 holds 128 UTF-16 units, the size passed here and for every name below.
  Utf8ToUtf16(dir == kInput ? "Input" : "Output", bus.name, 128);
  bus.busType = kMain;
  bus.flags = BusInfo::kDefaultActive;
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getRoutingInfo(RoutingInfo&, RoutingInfo&)
{
  return kNotImplemented;
}

// Only the single audio bus can be named; whether it is active changes nothing.
tresult PLUGIN_API IPlugVST3::activateBus(MediaType type, BusDirection, int32 index, TBool)
{
  return type == kAudio && index == 0 ? kResultOk : kInvalidArgument;
}

// Activation needs no work: buffers are prepared in setupProcessing.
tresult PLUGIN_API IPlugVST3::setActive(TBool)
{
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::setState(IBStream* state)
{
  // A null stream is refused before any state changes.
  if (!state) return kInvalidArgument;
  try
  {
    std::lock_guard<std::recursive_mutex> lock(mUIMutex);
    // A state of ours is a few hundred bytes; the limit keeps a hostile stream from exhausting memory.
    constexpr int kMaxStateBytes = 16 << 20;
    // The whole stream is gathered first, so a failed read part-way leaves the plug-in untouched.
    IByteChunk chunk;
    char buffer[4096];
    for (;;)
    {
      int32 numRead = 0;
      // Reading stops at the first failed or empty read: that is taken as the end of the stream.
      if (state->read(buffer, sizeof(buffer), &numRead) != kResultOk || numRead <= 0) break;
      // A reported count larger than the buffer is clamped, so PutBytes never reads past it.
      numRead = std::min<int32>(numRead, sizeof(buffer));
      // The limit is 16 << 20 = 16,777,216 bytes; a stream that would pass it, or a chunk that
      // cannot grow, refuses the state.
      if (chunk.Size() + numRead > kMaxStateBytes || chunk.PutBytes(buffer, numRead) == 0)
        return kResultFalse;
    }
    // getState wrote the plug-in's state and then the host-bypass word once more, 0 or 1: anything
    // else there is not a state it wrote. The plug-in reads only what lies before that copy, so a
    // blob cut anywhere hands it a state cut short, which it refuses without changing anything.
    int32 bypass = 0;
    // For a 300-byte stream the word at 296 is read; a negative result from Get, as for a stream
    // shorter than four bytes, refuses it.
    if (chunk.Get(&bypass, chunk.Size() - 4) < 0 || (bypass != 0 && bypass != 1)) return kResultFalse;
    // The copy is cut off, so UnserializeState sees only what the plug-in wrote.
    chunk.Resize(chunk.Size() - 4);
    // Returns the position after what it read, or a negative value when it refuses the state.
    const int pos = UnserializeState(chunk, 0);
    if (pos < 0) return kResultFalse;
    // The bypass word at the end of what was read: the plug-in's own when its state holds one,
    // else the copy.
    chunk.Get(&bypass, pos);
    // Relaxed: the audio thread only needs to see the flag, not anything ordered with it.
    mBypassed.store(bypass != 0, std::memory_order_relaxed);
    // The editor gets the restored values, then the host is told to read them all again.
    SendCurrentParamValuesFromDelegate();
    if (mComponentHandler) mComponentHandler->restartComponent(kParamValuesChanged);
    return kResultOk;
  }
  KM_VST3_GUARD(kInternalError)
}

tresult PLUGIN_API IPlugVST3::getState(IBStream* state)
{
  if (!state) return kInvalidArgument;
  try
  {
    std::lock_guard<std::recursive_mutex> lock(mUIMutex);
    IByteChunk chunk;
    // The plug-in's own state first; the bypass word follows so setState can check it.
    if (!SerializeState(chunk)) return kResultFalse;
    const int32 bypass = GetBypassed() ? 1 : 0;
    if (chunk.Put(&bypass) == 0) return kResultFalse;
    // A host may take fewer bytes than offered: a 300-byte chunk written as 200 then 100 bytes
    // ends after two calls. Zero bytes written counts as failure, so the loop cannot spin.
    int32 written = 0;
    for (int pos = 0; pos < chunk.Size(); pos += written)
    {
      written = 0;
      if (state->write(chunk.GetData() + pos, chunk.Size() - pos, &written) != kResultOk || written <= 0)
        return kResultFalse;
    }
    return kResultOk;
  }
  KM_VST3_GUARD(kInternalError)
}

// IAudioProcessor -------------------------------------------------------------------------------

tresult PLUGIN_API IPlugVST3::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                 SpeakerArrangement* outputs, int32 numOuts)
{
  // Exactly one bus each way, with the same arrangement in and out.
  if (numIns != 1 || numOuts != 1 || !inputs || !outputs || inputs[0] != outputs[0]) return kResultFalse;
  const int channels = SpeakerArr::getChannelCount(outputs[0]);
  // Only mono or stereo, and only when the plug-in accepts that channel count for both sides.
  if ((outputs[0] != SpeakerArr::kMono && outputs[0] != SpeakerArr::kStereo) || !LegalIO(channels, channels))
    return kResultFalse;
  // From here getBusInfo and getBusArrangement report this count.
  mBusChannels = channels;
  return kResultTrue;
}

tresult PLUGIN_API IPlugVST3::getBusArrangement(BusDirection, int32 index, SpeakerArrangement& arr)
{
  if (index != 0) return kInvalidArgument;
  // One channel means mono; any other count is reported as stereo.
  arr = mBusChannels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::canProcessSampleSize(int32 symbolicSampleSize)
{
  // Both precisions are accepted: 64-bit blocks are processed in place, 32-bit ones are converted.
  return symbolicSampleSize == kSample32 || symbolicSampleSize == kSample64 ? kResultTrue : kResultFalse;
}

uint32 PLUGIN_API IPlugVST3::getLatencySamples()
{
  // A negative latency is reported as 0.
  return static_cast<uint32>(std::max(0, GetLatency()));
}

tresult PLUGIN_API IPlugVST3::setupProcessing(ProcessSetup& setup)
{
  try
  {
    // The negated comparison also refuses a NaN sample rate.
    if (!(setup.sampleRate > 0.0) || setup.maxSamplesPerBlock <= 0 ||
        canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue)
      return kResultFalse;
    const int channels = std::max(MaxNChannels(kInput), MaxNChannels(kOutput));
    // The conversion buffers hold two input and two output channels.
    if (channels > 2) return kResultFalse;
    // Four planes of the maximum block: 512 frames give 2048 doubles. Built before the swap, so an
    // allocation failure leaves the old buffers and ends as kOutOfMemory.
    std::vector<double> conversion(static_cast<size_t>(setup.maxSamplesPerBlock) * 2 * 2, 0.0);
    mConversion.swap(conversion);
    mConversionFrames = setup.maxSamplesPerBlock;
    for (int c = 0; c < 2; ++c)
    {
      // Input planes start at 0 and 1 times the frame count, output planes at 2 and 3 times it.
      mConvIn[c] = mConversion.data() + static_cast<size_t>(c) * static_cast<size_t>(mConversionFrames);
      mConvOut[c] = mConversion.data() + static_cast<size_t>(c + 2) * static_cast<size_t>(mConversionFrames);
    }
    mSampleSize = setup.symbolicSampleSize;
    mSampleRate = setup.sampleRate;
    mBlockSize = setup.maxSamplesPerBlock;
    // The plug-in resets with the new rate and block size in place.
    OnReset();
    return kResultOk;
  }
  KM_VST3_GUARD(kOutOfMemory)
}

tresult PLUGIN_API IPlugVST3::setProcessing(TBool state)
{
  try
  {
    // Stopping processing resets the plug-in; starting needs nothing.
    if (!state) OnReset();
    return kResultOk;
  }
  KM_VST3_GUARD(kInternalError)
}

void IPlugVST3::ApplyParameterChanges(IParameterChanges* changes, IParameterChanges* stepped) noexcept
{
  // A host may pass no changes at all.
  if (!changes) return;
  const int32 count = changes->getParameterCount();
  for (int32 i = 0; i < count; ++i)
  {
    IParamValueQueue* queue = changes->getParameterData(i);
    if (!queue) continue;
    const ParamID id = queue->getParameterId();
    const int32 points = queue->getPointCount();
    // The host has a newer value than an edit of the timer thread's that it has not heard of yet.
    if (points > 0 && id < static_cast<ParamID>(NParams())) mPendingHostEdits.Remove(static_cast<int>(id));
    IParamValueQueue* steppedQueue = nullptr;
    for (int32 p = 0; p < points; ++p)
    {
      int32 offset = 0;
      ParamValue value = 0.0;
      // A point that cannot be read is skipped; the rest of the queue still applies.
      if (queue->getPoint(p, offset, value) != kResultOk) continue;
      if (IsBypassId(id))
      {
        // Half or more means bypassed.
        mBypassed.store(value >= 0.5, std::memory_order_relaxed);
      }
      else if (IParam* param = GetParam(static_cast<int>(id)); param && id < static_cast<ParamID>(NParams()))
      {
        // The normalized value becomes a constrained plain value, applied at the point's sample
        // offset.
        OnHostParamChange(static_cast<int>(id), param->Constrain(param->FromNormalized(value)), offset);
        // Only the queue's last point reaches the editor: it is the value in force after the
        // block.
        if (p == points - 1) QueueParamChangeForEditor(static_cast<int>(id), param->GetNormalized());
      }
      // A stepped parameter took the nearest step: the host hears which, through the output changes.
      if (!stepped || !TookAnotherStep(id, value)) continue;
      // The output queue is made once per parameter, at the first point that landed on another
      // step.
      int32 index = 0;
      if (!steppedQueue) steppedQueue = stepped->addParameterData(id, index);
      // The value the parameter actually took, which the host then records.
      const ParamValue step = getParamNormalized(id);
      if (steppedQueue && steppedQueue->addPoint(offset, step, index) == kResultOk)
        OnHostTold(static_cast<int>(id), step, false);
    }
  }
}

// Bypassed blocks and unprepared hosts get the input copied through.
template <typename T>
static void CopyThrough(T** inputs, int nIn, T** outputs, int nOut, int nFrames) noexcept
{
  // Outputs beyond the inputs are zeroed: with one input and two outputs, channel 1 is silence.
  for (int c = 0; c < nOut; ++c)
  {
    if (inputs && c < nIn)
    {
      // Equal pointers mean the host processes in place and the data is already there; memmove
      // allows overlapping buffers.
      if (inputs[c] != outputs[c])
        std::memmove(outputs[c], inputs[c], sizeof(T) * static_cast<size_t>(nFrames));
    }
    else
      std::memset(outputs[c], 0, sizeof(T) * static_cast<size_t>(nFrames));
  }
}

// One bit per channel whose block is all zeros. The output is silent whenever the input is (no
// latency, no tail); a channel that got anything else written has its bit clear.
template <typename T>
static uint64 SilentChannels(T** channels, int nChannels, int nFrames) noexcept
{
  // Bit c stands for channel c; a channel with any non-zero sample leaves its bit clear.
  uint64 silent = 0;
  for (int c = 0; c < nChannels; ++c)
    if (std::all_of(channels[c], channels[c] + nFrames, [](T x) { return x == T(0); }))
      silent |= uint64(1) << c;
  return silent;
}

// Counts the leading non-null channel pointers, at most max.
template <typename T>
static int UsableChannels(T** buffers, int32 numChannels, int max) noexcept
{
  // Stops at the first null pointer: buffers {p, null, p} count as one channel.
  if (!buffers) return 0;
  int n = 0;
  while (n < numChannels && n < max && buffers[n])
    ++n;
  return n;
}

tresult PLUGIN_API IPlugVST3::process(ProcessData& data)
{
  try
  {
    // Host automation is applied before the audio, so the block already uses it.
    ApplyParameterChanges(data.inputParameterChanges, data.outputParameterChanges);
    ProcessAudio(data);
    // Last: a host takes in what it is told once the call returns, and until then may still hand back
    // what it held before.
    ReportPendingHostEdits(data.outputParameterChanges);
    // Output parameter changes were added last, after the audio.
    return kResultOk;
  }
  KM_VST3_GUARD(kInternalError)
}

void IPlugVST3::ProcessAudio(ProcessData& data)
{
  // No frames or no output bus leaves nothing to write.
  if (data.numSamples <= 0 || !data.outputs || data.numOutputs < 1) return;
  AudioBusBuffers& out = data.outputs[0];
  AudioBusBuffers* in = data.inputs && data.numInputs > 0 ? &data.inputs[0] : nullptr;
  // Cleared first, so any early return below reports no silent channels.
  out.silenceFlags = 0;
  const bool is64 = data.symbolicSampleSize == kSample64;
  // Channels beyond the plug-in's maximum, or past a null pointer, are left alone.
  const int nOut = is64 ? UsableChannels(out.channelBuffers64, out.numChannels, MaxNChannels(kOutput))
                        : UsableChannels(out.channelBuffers32, out.numChannels, MaxNChannels(kOutput));
  const int nIn = !in    ? 0
                  : is64 ? UsableChannels(in->channelBuffers64, in->numChannels, MaxNChannels(kInput))
                         : UsableChannels(in->channelBuffers32, in->numChannels, MaxNChannels(kInput));
  if (nOut == 0) return;
  // The plug-in learns how many channels this block actually carries.
  SetChannelConnections(nIn, nOut);
  if (is64)
  {
    // 64-bit blocks run directly in the host's buffers, with no conversion.
    double** inputs = nIn > 0 ? in->channelBuffers64 : nullptr;
    if (GetBypassed())
      ProcessBypassedBlock(inputs, nIn, out.channelBuffers64, nOut, data.numSamples);
    else
      ProcessBlock(inputs, out.channelBuffers64, data.numSamples);
  }
  else
  {
    // 32-bit blocks go through the double conversion buffers.
    ProcessBlock32(data, nIn, nOut);
  }
  // Flags are computed from the finished output, so bypassed and processed blocks are both
  // covered.
  out.silenceFlags = is64 ? SilentChannels(out.channelBuffers64, nOut, data.numSamples)
                          : SilentChannels(out.channelBuffers32, nOut, data.numSamples);
}

void IPlugVST3::ProcessBlock32(ProcessData& data, int nIn, int nOut) noexcept
{
  float** inputs = nIn > 0 ? data.inputs[0].channelBuffers32 : nullptr;
  float** outputs = data.outputs[0].channelBuffers32;
  if (GetBypassed())
  {
    ProcessBypassedBlock(inputs, nIn, outputs, nOut, data.numSamples);
    return;
  }
  // Zero frames means setupProcessing never succeeded: the input passes through unprocessed.
  if (mConversionFrames <= 0)
  {
    CopyThrough(inputs, nIn, outputs, nOut, data.numSamples);
    return;
  }
  // Blocks longer than the prepared size run in prepared-size pieces through the conversion buffers.
  for (int start = 0; start < data.numSamples; start += mConversionFrames)
  {
    // A 1000-frame block with 512 prepared frames runs as pieces of 512 and 488.
    const int frames = std::min(mConversionFrames, data.numSamples - start);
    for (int c = 0; c < nIn; ++c)
      for (int i = 0; i < frames; ++i)
        mConvIn[c][i] = inputs[c][start + i];
    // With no inputs the plug-in gets a null input array, as in the 64-bit path.
    ProcessBlock(nIn > 0 ? mConvIn : nullptr, mConvOut, frames);
    for (int c = 0; c < nOut; ++c)
      for (int i = 0; i < frames; ++i)
        outputs[c][start + i] = static_cast<float>(mConvOut[c][i]);
  }
}

// Copies the input through, then tells the plug-in how many frames passed while bypassed.
template <typename T>
void IPlugVST3::ProcessBypassedBlock(T** inputs, int nIn, T** outputs, int nOut, int nFrames) noexcept
{
  CopyThrough(inputs, nIn, outputs, nOut, nFrames);
  OnHostBypassedBlock(nFrames);
}

uint32 PLUGIN_API IPlugVST3::getTailSamples()
{
  // No tail is reported.
  return kNoTail;
}

// IEditController -------------------------------------------------------------------------------

tresult PLUGIN_API IPlugVST3::setComponentState(IBStream*)
{
  // Component and controller are one object: setState has already applied the state.
  return kResultOk;
}

// One more than the plug-in's parameters: the bypass parameter sits at index NParams().
int32 PLUGIN_API IPlugVST3::getParameterCount()
{
  return NParams() + 1;
}

tresult PLUGIN_API IPlugVST3::getParameterInfo(int32 paramIndex, ParameterInfo& info)
{
  try
  {
    // Every field not set below stays zero.
    std::memset(&info, 0, sizeof(info));
    info.unitId = kRootUnitId;
    // The extra index describes the bypass parameter rather than a plug-in parameter.
    if (paramIndex == NParams())
    {
      info.id = kBypassParamID;
      Utf8ToUtf16("Bypass", info.title, 128);
      Utf8ToUtf16("Bypass", info.shortTitle, 128);
      // One step: off and on.
      info.stepCount = 1;
      info.defaultNormalizedValue = 0.0;
      info.flags = ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass;
      return kResultOk;
    }
    const IParam* param = GetParam(paramIndex);
    if (!param) return kInvalidArgument;
    // Parameter ids equal the plug-in's parameter indices.
    info.id = static_cast<ParamID>(paramIndex);
    Utf8ToUtf16(param->GetName(), info.title, 128);
    Utf8ToUtf16(param->GetName(), info.shortTitle, 128);
    Utf8ToUtf16(param->GetLabel(), info.units, 128);
    info.stepCount = param->GetStepCount();
    info.defaultNormalizedValue = param->GetDefault(true);
    // A parameter the host may not automate is shown to it as read-only.
    info.flags = param->GetCanAutomate() ? ParameterInfo::kCanAutomate : ParameterInfo::kIsReadOnly;
    // Enumerated parameters are offered as lists.
    if (param->Type() == IParam::kTypeEnum) info.flags |= ParameterInfo::kIsList;
    return kResultOk;
  }
  KM_VST3_GUARD(kInternalError)
}

tresult PLUGIN_API IPlugVST3::getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string)
{
  if (!string) return kInvalidArgument;
  try
  {
    if (IsBypassId(id))
    {
      Utf8ToUtf16(valueNormalized >= 0.5 ? "on" : "off", string, 128);
      return kResultOk;
    }
    const IParam* param = GetParam(static_cast<int>(id));
    // Ids at or beyond NParams() are refused even when GetParam would answer them.
    if (!param || id >= static_cast<ParamID>(NParams())) return kInvalidArgument;
    WDL_String text;
    param->GetDisplay(valueNormalized, true, text);
    Utf8ToUtf16(text.Get(), string, 128);
    return kResultOk;
  }
  KM_VST3_GUARD(kInternalError)
}

tresult PLUGIN_API IPlugVST3::getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized)
{
  if (!string) return kInvalidArgument;
  try
  {
    const std::string text = Utf16ToUtf8(string, 128);
    if (IsBypassId(id))
    {
      // Only the exact texts "on" and "off", as getParamStringByValue writes them.
      if (text != "off" && text != "on") return kResultFalse;
      valueNormalized = text == "on" ? 1.0 : 0.0;
      return kResultOk;
    }
    const IParam* param = GetParam(static_cast<int>(id));
    double value = 0.0;
    // Unknown ids and text the parameter cannot read both give kResultFalse.
    if (!param || id >= static_cast<ParamID>(NParams()) || !param->StringToValue(text.c_str(), value))
      return kResultFalse;
    valueNormalized = param->ToNormalized(value);
    return kResultOk;
  }
  KM_VST3_GUARD(kInternalError)
}

ParamValue PLUGIN_API IPlugVST3::normalizedParamToPlain(ParamID id, ParamValue valueNormalized)
{
  // Rounds to 0 or 1 at the same half-way point as processing.
  if (IsBypassId(id)) return valueNormalized >= 0.5 ? 1.0 : 0.0;
  const IParam* param = GetParam(static_cast<int>(id));
  // An unknown id passes the value through unchanged.
  return param && id < static_cast<ParamID>(NParams())
             ? param->Constrain(param->FromNormalized(valueNormalized))
             : valueNormalized;
}

ParamValue PLUGIN_API IPlugVST3::plainParamToNormalized(ParamID id, ParamValue plainValue)
{
  if (IsBypassId(id)) return plainValue >= 0.5 ? 1.0 : 0.0;
  const IParam* param = GetParam(static_cast<int>(id));
  // The plain value is constrained before normalizing, so an out-of-range value maps to its limit.
  return param && id < static_cast<ParamID>(NParams()) ? param->ToNormalized(param->Constrain(plainValue))
                                                       : plainValue;
}

ParamValue PLUGIN_API IPlugVST3::getParamNormalized(ParamID id)
{
  if (IsBypassId(id)) return GetBypassed() ? 1.0 : 0.0;
  const IParam* param = GetParam(static_cast<int>(id));
  // Unknown ids read as 0.
  return param && id < static_cast<ParamID>(NParams()) ? param->GetNormalized() : 0.0;
}

// True when a stepped parameter holds another value than the host sent. Bypass set to 0.3 reads
// back 0.0, which differs by 0.3: another step. A host sending 0.9999999 for 1.0 differs by 1e-7,
// within the rounding allowance: the same step.
bool IPlugVST3::TookAnotherStep(ParamID id, ParamValue hostValue)
{
  const IParam* param = id < static_cast<ParamID>(NParams()) ? GetParam(static_cast<int>(id)) : nullptr;
  const bool stepped = IsBypassId(id) || (param && param->GetStepped());
  // Hosts that keep values in single precision send a step as its nearest float: that is the step.
  constexpr ParamValue kFloatRounding = 1e-6;
  return stepped && !(std::fabs(getParamNormalized(id) - hostValue) <= kFloatRounding);
}

tresult PLUGIN_API IPlugVST3::setParamNormalized(ParamID id, ParamValue value)
{
  try
  {
    std::lock_guard<std::recursive_mutex> lock(mUIMutex);
    if (IsBypassId(id))
    {
      mBypassed.store(value >= 0.5, std::memory_order_relaxed);
    }
    else
    {
      IParam* param = GetParam(static_cast<int>(id));
      if (!param || id >= static_cast<ParamID>(NParams())) return kInvalidArgument;
      // An offset of -1 marks a change outside any audio block.
      OnHostParamChange(static_cast<int>(id), param->Constrain(param->FromNormalized(value)), -1);
      // The editor is told the value the parameter took, not the one the host sent.
      SendParameterValueFromDelegate(static_cast<int>(id), param->GetNormalized(), true);
    }
    // A stepped parameter took the nearest step: the host reads the values again, or it would keep
    // showing (and comparing its saved states with) a value the plug-in never had.
    if (mComponentHandler && TookAnotherStep(id, value))
      mComponentHandler->restartComponent(kParamValuesChanged);
    return kResultOk;
  }
  KM_VST3_GUARD(kInternalError)
}

tresult PLUGIN_API IPlugVST3::setComponentHandler(IComponentHandler* handler)
{
  try
  {
    std::lock_guard<std::recursive_mutex> lock(mUIMutex);
    // The new handler gains its reference before the old one loses its, so passing the same
    // handler again never frees it in between.
    if (handler) handler->addRef();
    if (mComponentHandler) mComponentHandler->release();
    mComponentHandler = handler;
#if defined(__linux__)
    // The handler may offer a run loop; the tick may move to it.
    mHandlerRunLoop = OfferedRunLoop(handler);
    PlaceIdleTick();
#endif
    return kResultOk;
  }
  KM_VST3_GUARD(kInternalError)
}

IPlugView* PLUGIN_API IPlugVST3::createView(FIDString name)
{
  try
  {
    std::lock_guard<std::recursive_mutex> lock(mUIMutex);
    // Only the editor view type, and only for a plug-in with a user interface.
    if (!name || std::strcmp(name, ViewType::kEditor) != 0 || !HasUI()) return nullptr;
    return MakePlugView(*this);
  }
  KM_VST3_GUARD(nullptr)
}

// IUnitInfo -------------------------------------------------------------------------------------

int32 PLUGIN_API IPlugVST3::getUnitCount()
{
  // A single root unit holds every parameter and bus.
  return 1;
}

tresult PLUGIN_API IPlugVST3::getUnitInfo(int32 unitIndex, UnitInfo& info)
{
  // Only index 0 exists.
  if (unitIndex != 0) return kInvalidArgument;
  info.id = kRootUnitId;
  info.parentUnitId = kNoParentUnitId;
  Utf8ToUtf16("Root", info.name, 128);
  info.programListId = kNoProgramListId;
  return kResultOk;
}

// No program lists: every program query below is refused.
int32 PLUGIN_API IPlugVST3::getProgramListCount()
{
  return 0;
}

tresult PLUGIN_API IPlugVST3::getProgramListInfo(int32, ProgramListInfo&)
{
  return kInvalidArgument;
}

tresult PLUGIN_API IPlugVST3::getProgramName(ProgramListID, int32, String128)
{
  return kInvalidArgument;
}

tresult PLUGIN_API IPlugVST3::getProgramInfo(ProgramListID, int32, Vst::CString, String128)
{
  return kInvalidArgument;
}

tresult PLUGIN_API IPlugVST3::hasProgramPitchNames(ProgramListID, int32)
{
  return kResultFalse;
}

tresult PLUGIN_API IPlugVST3::getProgramPitchName(ProgramListID, int32, int16, String128)
{
  return kResultFalse;
}

UnitID PLUGIN_API IPlugVST3::getSelectedUnit()
{
  return kRootUnitId;
}

tresult PLUGIN_API IPlugVST3::selectUnit(UnitID unitId)
{
  // Only the root unit can be selected.
  return unitId == kRootUnitId ? kResultOk : kInvalidArgument;
}

tresult PLUGIN_API IPlugVST3::getUnitByBus(MediaType, BusDirection, int32, int32, UnitID& unitId)
{
  // Every bus belongs to the root unit.
  unitId = kRootUnitId;
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::setUnitProgramData(int32, int32, IBStream*)
{
  return kNotImplemented;
}

// IInfoListener, IPrefetchableSupport, IProcessContextRequirements ------------------------------

tresult PLUGIN_API IPlugVST3::setChannelContextInfos(IAttributeList* list)
{
  if (!list) return kInvalidArgument;
  try
  {
    // Starts from the current information, so keys missing from the list keep their earlier
    // values.
    HostChannelInfo info = GetChannelContext();
    String128 name{};
    // The size is given in bytes, as the host's call takes it.
    if (list->getString(Vst::ChannelContext::kChannelNameKey, name, sizeof(name)) == kResultTrue)
      info.name = Utf16ToUtf8(name, 128);
    int64 value = 0;
    if (list->getInt(Vst::ChannelContext::kChannelIndexKey, value) == kResultTrue)
      info.index = static_cast<int>(value);
    if (list->getInt(Vst::ChannelContext::kChannelColorKey, value) == kResultTrue)
      info.color = static_cast<unsigned>(value);
    // Its own mutex, held only for the copy, not mUIMutex.
    std::lock_guard<std::mutex> lock(mChannelContextMutex);
    mChannelContext = std::move(info);
    return kResultOk;
  }
  KM_VST3_GUARD(kInternalError)
}

IPlugVST3::HostChannelInfo IPlugVST3::GetChannelContext() const
{
  std::lock_guard<std::mutex> lock(mChannelContextMutex);
  // Returned by value, so the caller never reads it while setChannelContextInfos replaces it.
  return mChannelContext;
}

tresult PLUGIN_API IPlugVST3::getPrefetchableSupport(PrefetchableSupport& prefetchable)
{
  // Offered for prefetching.
  prefetchable = kIsYetPrefetchable;
  return kResultOk;
}

uint32 PLUGIN_API IPlugVST3::getProcessContextRequirements()
{
  // No process context fields are requested.
  return 0;
}

// Host edits ------------------------------------------------------------------------------------

// On the own timer thread the host hears of the parameter later, by its value then (see
// ReportPendingHostEdits): the component handler serves the host's user-interface thread alone.
void IPlugVST3::BeginInformHostOfParamChange(int paramIdx)
{
  // Gesture begins and ends go to the host only from its own thread; edits from the own thread get
  // no gesture.
  if (OnHostThread() && mComponentHandler && GetParam(paramIdx))
    mComponentHandler->beginEdit(static_cast<ParamID>(paramIdx));
}

void IPlugVST3::InformHostOfParamChange(int paramIdx, double normalizedValue)
{
  if (!GetParam(paramIdx)) return;
  // On the own thread only the index is queued; the value is read when the host is told.
  if (!OnHostThread())
  {
    ReportParamToHost(paramIdx);
  }
  else if (mComponentHandler)
  {
    // Recorded as told before performEdit, which may call back into the plug-in.
    OnHostTold(paramIdx, normalizedValue, true);
    mComponentHandler->performEdit(static_cast<ParamID>(paramIdx), normalizedValue);
  }
}

void IPlugVST3::ReportParamToHost(int paramIdx) noexcept
{
  // Only indices of existing parameters are queued.
  if (GetParam(paramIdx)) mPendingHostEdits.Add(paramIdx);
}

void IPlugVST3::EndInformHostOfParamChange(int paramIdx)
{
  if (OnHostThread() && mComponentHandler && GetParam(paramIdx))
    mComponentHandler->endEdit(static_cast<ParamID>(paramIdx));
}

void IPlugVST3::ReportPendingHostEdits(IParameterChanges* outputChanges) noexcept
{
  if (!outputChanges) return;
  // Each parameter is reported at offset 0 with its value at this moment; the lambda returns false
  // when the host's queue refuses the point.
  mPendingHostEdits.TakeEach(
      [&](int paramIdx)
      {
        const double value = GetParam(paramIdx)->GetNormalized();
        int32 index = 0;
        IParamValueQueue* queue = outputChanges->addParameterData(static_cast<ParamID>(paramIdx), index);
        if (!queue || queue->addPoint(0, value, index) != kResultOk) return false;
        OnHostTold(paramIdx, value, false);
        return true;
      });
}

void IPlugVST3::SendPendingHostEdits()
{
  if (!mComponentHandler) return;
  // Each pending parameter goes out as a complete begin, perform and end gesture.
  mPendingHostEdits.TakeEach(
      [&](int paramIdx)
      {
        const auto id = static_cast<ParamID>(paramIdx);
        const double value = GetParam(paramIdx)->GetNormalized();
        mComponentHandler->beginEdit(id);
        OnHostTold(paramIdx, value, true);
        mComponentHandler->performEdit(id, value);
        mComponentHandler->endEdit(id);
        return true;
      });
}

bool IPlugVST3::EditorResizeFromUI(int viewWidth, int viewHeight, bool needsPlatformResize)
{
  // Granted at once when no platform resize is needed or no view is open; otherwise the view's
  // resize through the host decides.
  const bool granted = !needsPlatformResize || !mView || ResizePlugView(mView, viewWidth, viewHeight);
  // The base class changes the editor's size only when the host granted it.
  if (granted) IPlugAPIBase::EditorResizeFromUI(viewWidth, viewHeight, needsPlatformResize);
  return granted;
}

} // namespace iplug
