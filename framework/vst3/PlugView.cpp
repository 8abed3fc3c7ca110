#include "framework/vst3/PlugView.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "framework/iplug/IEditorView.h"
#include "framework/vst3/IPlugVST3.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

namespace iplug
{

using namespace Steinberg;

namespace
{

// The VST3 virtual key codes and modifier bits (the SDK's keycodes.h, which the interface headers
// here do not ship).
enum VirtualKey : int16
{
  kKeyBack = 1,
  kKeyTab = 2,
  kKeyReturn = 4,
  kKeyEscape = 6,
  kKeyEnd = 9,
  kKeyHome = 10,
  kKeyLeft = 11,
  kKeyUp = 12,
  kKeyRight = 13,
  kKeyDown = 14,
  kKeyEnter = 19,
  kKeyDelete = 22
};
constexpr int16 kShiftModifier = 1 << 0;
constexpr int16 kControlModifier = 1 << 3;

EVirtualKey TranslateVirtualKey(int16 keyCode)
{
  switch (keyCode)
  {
  case kKeyBack:
    return EVirtualKey::Backspace;
  case kKeyTab:
    return EVirtualKey::Tab;
  case kKeyReturn:
  case kKeyEnter:
    return EVirtualKey::Enter;
  case kKeyEscape:
    return EVirtualKey::Escape;
  case kKeyEnd:
    return EVirtualKey::End;
  case kKeyHome:
    return EVirtualKey::Home;
  case kKeyLeft:
    return EVirtualKey::Left;
  case kKeyUp:
    return EVirtualKey::Up;
  case kKeyRight:
    return EVirtualKey::Right;
  case kKeyDown:
    return EVirtualKey::Down;
  case kKeyDelete:
    return EVirtualKey::Delete;
  default:
    return EVirtualKey::None;
  }
}

#define KM_VIEW_GUARD(failure)                                                                               \
  catch (...)                                                                                                \
  {                                                                                                          \
    return failure;                                                                                          \
  }

// What the view needs of the host besides the parent window: the one place where the platforms
// differ. A Win32 window takes its events from the thread's message queue and its frame tick from a
// timer of its own. An X11 window lives on the host's run loop (offered by the IPlugFrame): the X
// connection's descriptor for events and a timer for the frame tick; while the view is open the
// plug-in's idle tick may run there too (IPlugVST3::SetEditorRunLoop).
#if defined(_WIN32)
const FIDString kViewPlatformType = kPlatformTypeHWND;

class HostLoop
{
public:
  explicit HostLoop(IPlugVST3&) {}
  bool Connect(IPlugFrame*) { return true; }
  void Start(IEditorView&) {}
  void Stop() {}
};
#else
const FIDString kViewPlatformType = kPlatformTypeX11EmbedWindowID;

class HostLoop
{
public:
  explicit HostLoop(IPlugVST3& plug) : mPlug(plug), mEvents(plug), mFrameTimer(plug) {}
  HostLoop(const HostLoop&) = delete;
  HostLoop& operator=(const HostLoop&) = delete;

  // Takes the run loop the frame offers; a host that gives none cannot show the view.
  bool Connect(IPlugFrame* frame)
  {
    void* runLoop = nullptr;
    if (!frame || frame->queryInterface(Linux::IRunLoop::iid, &runLoop) != kResultOk || !runLoop)
      return false;
    mRunLoop = static_cast<Linux::IRunLoop*>(runLoop);
    return true;
  }

  void Start(IEditorView& view)
  {
    const int fd = view.GetEventFd();
    if (fd >= 0) mRunLoop->registerEventHandler(&mEvents, fd);
    mRunLoop->registerTimer(&mFrameTimer, static_cast<Linux::TimerInterval>(1000 / std::max(1, view.FPS())));
    mPlug.SetEditorRunLoop(mRunLoop);
  }

  void Stop()
  {
    if (!mRunLoop) return;
    mPlug.SetEditorRunLoop(nullptr);
    mRunLoop->unregisterEventHandler(&mEvents);
    mRunLoop->unregisterTimer(&mFrameTimer);
    mRunLoop->release();
    mRunLoop = nullptr;
  }

private:
  // A run-loop callback object owned by the view (the host's references do not decide its life). It
  // holds the plug-in's user-interface mutex, since the idle tick may run on a thread of its own.
  template <typename Interface>
  class Handler : public Interface
  {
  public:
    explicit Handler(IPlugVST3& plug) : mPlug(plug) {}
    tresult PLUGIN_API queryInterface(const TUID queried, void** obj) override
    {
      if (!obj) return kInvalidArgument;
      if (FUnknownPrivate::iidEqual(queried, FUnknown::iid) ||
          FUnknownPrivate::iidEqual(queried, Interface::iid))
      {
        *obj = this;
        return kResultOk;
      }
      *obj = nullptr;
      return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

  protected:
    template <typename Call>
    void WithEditor(Call call)
    {
      try
      {
        std::lock_guard<std::recursive_mutex> lock(mPlug.UIMutex());
        if (IEditorView* view = mPlug.GetUI()) call(*view);
      }
      catch (...)
      {
      }
    }

  private:
    IPlugVST3& mPlug;
  };

  class EventHandler final : public Handler<Linux::IEventHandler>
  {
  public:
    using Handler::Handler;
    void PLUGIN_API onFDIsSet(Linux::FileDescriptor) override
    {
      WithEditor([](IEditorView& view) { view.OnPlatformEvents(); });
    }
  };

  class FrameTimer final : public Handler<Linux::ITimerHandler>
  {
  public:
    using Handler::Handler;
    void PLUGIN_API onTimer() override
    {
      WithEditor([](IEditorView& view) { view.OnPlatformFrame(); });
    }
  };

  IPlugVST3& mPlug;
  Linux::IRunLoop* mRunLoop = nullptr;
  EventHandler mEvents;
  FrameTimer mFrameTimer;
};
#endif

// The editor's view. Every callback that touches the plug-in or the editor holds the plug-in's
// user-interface mutex, since on Linux the idle tick may run on a thread of its own. (The Windows
// window's own messages need not: there the tick runs on the same thread.)
class PlugView final : public IPlugView, public IPlugViewContentScaleSupport
{
public:
  explicit PlugView(IPlugVST3& plug) : mPlug(plug), mHostLoop(plug)
  {
    mPlug.addRef();
    mPlug.mView = this;
  }

  ~PlugView()
  {
    {
      std::lock_guard<std::recursive_mutex> lock(mPlug.UIMutex());
      Detach();
      if (mPlug.mView == this) mPlug.mView = nullptr;
    }
    mPlug.release();
  }

  PlugView(const PlugView&) = delete;
  PlugView& operator=(const PlugView&) = delete;

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    if (!obj) return kInvalidArgument;
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, IPlugView::iid))
      *obj = static_cast<IPlugView*>(this);
    else if (FUnknownPrivate::iidEqual(iid, IPlugViewContentScaleSupport::iid))
      *obj = static_cast<IPlugViewContentScaleSupport*>(this);
    else
    {
      *obj = nullptr;
      return kNoInterface;
    }
    addRef();
    return kResultOk;
  }
  uint32 PLUGIN_API addRef() override { return ++mRefCount; }
  uint32 PLUGIN_API release() override
  {
    const uint32 count = --mRefCount;
    if (count == 0) delete this;
    return count;
  }

  tresult PLUGIN_API isPlatformTypeSupported(FIDString type) override
  {
    return type && std::strcmp(type, kViewPlatformType) == 0 ? kResultTrue : kResultFalse;
  }

  tresult PLUGIN_API attached(void* parent, FIDString type) override
  {
    try
    {
      std::lock_guard<std::recursive_mutex> lock(mPlug.UIMutex());
      if (!parent || isPlatformTypeSupported(type) != kResultTrue) return kInvalidArgument;
      if (mAttached) return kResultFalse;
      if (!mHostLoop.Connect(mFrame)) return kResultFalse;
      if (!mPlug.OpenWindow(parent))
      {
        Detach();
        return kResultFalse;
      }
      mAttached = true;
      mHostLoop.Start(*mPlug.GetUI());
      return kResultOk;
    }
    KM_VIEW_GUARD(kInternalError)
  }

  tresult PLUGIN_API removed() override
  {
    try
    {
      std::lock_guard<std::recursive_mutex> lock(mPlug.UIMutex());
      Detach();
      return kResultOk;
    }
    KM_VIEW_GUARD(kInternalError)
  }

  // The wheel reaches the editor's own window directly.
  tresult PLUGIN_API onWheel(float) override { return kResultFalse; }

  // Keys a host forwards (when our window does not have the keyboard itself) go to the text entry
  // or dialog that is open; nothing else in the editor takes keys.
  tresult PLUGIN_API onKeyDown(char16 key, int16 keyCode, int16 modifiers) override
  {
    try
    {
      std::lock_guard<std::recursive_mutex> lock(mPlug.UIMutex());
      IEditorView* view = mPlug.GetUI();
      if (!view) return kResultFalse;
      IKeyPress press;
      press.vk = TranslateVirtualKey(keyCode);
      press.codepoint = press.vk == EVirtualKey::None ? static_cast<char32_t>(key) : 0;
      press.shift = (modifiers & kShiftModifier) != 0;
      press.control = (modifiers & kControlModifier) != 0;
      if (press.vk == EVirtualKey::None && press.codepoint == 0) return kResultFalse;
      return view->OnPlatformKey(press) ? kResultTrue : kResultFalse;
    }
    KM_VIEW_GUARD(kInternalError)
  }
  tresult PLUGIN_API onKeyUp(char16, int16, int16) override { return kResultFalse; }

  tresult PLUGIN_API getSize(ViewRect* size) override
  {
    try
    {
      if (!size) return kInvalidArgument;
      std::lock_guard<std::recursive_mutex> lock(mPlug.UIMutex());
      const IEditorView* view = mPlug.GetUI();
      const int w = view ? view->WindowWidth() : mPlug.mEditorWidth;
      const int h = view ? view->WindowHeight() : mPlug.mEditorHeight;
      *size = ViewRect(0, 0, w, h);
      return kResultOk;
    }
    KM_VIEW_GUARD(kInternalError)
  }

  tresult PLUGIN_API onSize(ViewRect* newSize) override
  {
    try
    {
      if (!newSize) return kInvalidArgument;
      std::lock_guard<std::recursive_mutex> lock(mPlug.UIMutex());
      mPlug.OnParentWindowResize(newSize->getWidth(), newSize->getHeight());
      return kResultOk;
    }
    KM_VIEW_GUARD(kInternalError)
  }

  tresult PLUGIN_API onFocus(TBool) override { return kResultOk; }

  tresult PLUGIN_API setFrame(IPlugFrame* frame) override
  {
    std::lock_guard<std::recursive_mutex> lock(mPlug.UIMutex());
    mFrame = frame;
    return kResultOk;
  }

  tresult PLUGIN_API canResize() override
  {
    return mPlug.GetHostResizeEnabled() ? kResultTrue : kResultFalse;
  }

  tresult PLUGIN_API checkSizeConstraint(ViewRect* rect) override
  {
    try
    {
      if (!rect) return kInvalidArgument;
      std::lock_guard<std::recursive_mutex> lock(mPlug.UIMutex());
      int w = rect->getWidth(), h = rect->getHeight();
      mPlug.ConstrainEditorResize(w, h);
      rect->right = rect->left + w;
      rect->bottom = rect->top + h;
      return kResultTrue;
    }
    KM_VIEW_GUARD(kInternalError)
  }

  tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) override
  {
    try
    {
      std::lock_guard<std::recursive_mutex> lock(mPlug.UIMutex());
      mPlug.SetContentScale(factor);
      return kResultTrue;
    }
    KM_VIEW_GUARD(kInternalError)
  }

  // Asks the host to give the view this size; true when it did.
  bool RequestSize(int width, int height)
  {
    if (!mFrame) return false;
    ViewRect rect(0, 0, width, height);
    return mFrame->resizeView(this, &rect) == kResultTrue;
  }

private:
  // Leaves the run loop, then closes the editor (its window goes with it).
  void Detach()
  {
    mHostLoop.Stop();
    if (mAttached) mPlug.CloseWindow();
    mAttached = false;
  }

  IPlugVST3& mPlug;
  std::atomic<uint32> mRefCount{1};
  IPlugFrame* mFrame = nullptr;
  bool mAttached = false;
  HostLoop mHostLoop;
};

} // namespace

IPlugView* MakePlugView(IPlugVST3& plug)
{
  return plug.HasUI() && plug.mMakeGraphicsFunc ? new PlugView(plug) : nullptr;
}

bool ResizePlugView(IPlugView* view, int width, int height)
{
  // Only views made by MakePlugView are registered in IPlugVST3::mView.
  return view && static_cast<PlugView*>(view)->RequestSize(width, height);
}

} // namespace iplug
