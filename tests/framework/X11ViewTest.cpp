// The editor's VST3 view in a real X11 window. The test starts its own Xvfb (so it runs the same
// on a desktop and in CI, where there is no display), plays the host: a parent window, an
// IPlugFrame with a run loop of its own, a component handler, and drives the view through the
// VST3 interfaces only.

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/igraphics/IControl.h"
#include "framework/igraphics/IGEditorDelegate.h"
#include "framework/igraphics/IGraphics.h"
#include "framework/vst3/IPlugVST3.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "tests/support/Xvfb.h"

// After everything else: the X11 headers' macros (None, Bool, ...) clash with names there.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "tests/support/X11Embedded.h"

// Cairo's X11 back end keeps a small cache (32 bytes) of its own after the first paint of a
// resized window, past the end of the program; it is not ours to free.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
  return "leak:libcairo.so\n";
}

namespace
{
using namespace Steinberg;
using namespace iplug::igraphics;

// --- A display of our own -----------------------------------------------------------------------

class XvfbEnvironment : public ::testing::Environment
{
public:
  void SetUp() override
  {
    const std::string error = mXvfb.Start();
    ASSERT_TRUE(error.empty()) << error;
  }

private:
  kmtest::Xvfb mXvfb;
};

const auto* const gXvfb = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

// --- The plug-in: one switch parameter and a 200 by 100 editor with one toggle ----------------

class Toggle : public IControl
{
public:
  Toggle(const IRECT& r) : IControl(r, 0) {}
  void Draw(IGraphics& g) override
  {
    g.FillRect(GetValue() > 0.5 ? IColor(255, 0, 200, 0) : IColor(255, 90, 90, 90), mRECT);
  }
  void OnMouseDown(float, float, const IMouseMod&) override
  {
    SetValue(GetValue() > 0.5 ? 0.0 : 1.0);
    SetDirty(true);
  }
};

// Opens a two-item menu on a press; the choice arrives later, through OnPopupMenuSelection.
class MenuButton : public IControl
{
public:
  MenuButton(const IRECT& r, int& chosen) : IControl(r), mChosen(chosen)
  {
    mMenu.AddItem("First");
    mMenu.AddItem("Second");
  }
  void Draw(IGraphics& g) override { g.FillRect(IColor(255, 40, 40, 120), mRECT); }
  void OnMouseDown(float, float, const IMouseMod&) override { GetUI()->CreatePopupMenu(*this, mMenu, mRECT); }
  void OnPopupMenuSelection(IPopupMenu* menu, int) override
  {
    mChosen = menu ? menu->GetChosenItemIdx() : -1;
  }

private:
  IPopupMenu mMenu;
  int& mChosen;
};

// Opens a text entry on a press and keeps what was confirmed.
class EntryButton : public IControl
{
public:
  EntryButton(const IRECT& r, std::string& confirmed) : IControl(r), mConfirmed(confirmed) {}
  void Draw(IGraphics& g) override { g.FillRect(IColor(255, 120, 40, 40), mRECT); }
  void OnMouseDown(float, float, const IMouseMod&) override
  {
    GetUI()->CreateTextEntry(*this, IText(), IRECT(0, 80, 100, 100), "x", -1);
  }
  void OnTextEntryCompletion(const char* str, int) override { mConfirmed = str; }

private:
  std::string& mConfirmed;
};

iplug::Config MakeConfig()
{
  iplug::Config c;
  c.nParams = 1;
  c.channelIOStr = "1-1 2-2";
  c.pluginName = "View test";
  c.plugHasUI = true;
  c.plugWidth = 200;
  c.plugHeight = 100;
  c.plugHostResize = true;
  return c;
}

class TestPlug : public iplug::IPlugVST3
{
public:
  TestPlug() : IPlugVST3(iplug::InstanceInfo{}, MakeConfig())
  {
    GetParam(0)->InitBool("Switch", false);
    mMakeGraphicsFunc = [this]
    {
      const float scale = std::min(mEditorWidth / 200.f, mEditorHeight / 100.f);
      return new IGraphics(*this, 200, 100, 60, scale > 0.f ? scale : 1.f);
    };
  }
  ~TestPlug() override { StopIdleTimer(); }

  void LayoutUI(iplug::IEditorView& view) override
  {
    IGraphics& g = static_cast<IGraphics&>(view);
    g.AttachPanelBackground(IColor(255, 10, 10, 10));
    g.AttachControl(new Toggle(IRECT(50, 25, 150, 75)));
    g.AttachControl(new MenuButton(IRECT(0, 0, 40, 20), chosen));
    g.AttachControl(new EntryButton(IRECT(160, 0, 200, 20), confirmed));
  }

  int chosen = -2;
  std::string confirmed;

  // The editor keeps its 2:1 shape; a host resize rescales the drawing.
  bool ConstrainEditorResize(int& w, int& h) override
  {
    const int w0 = w, h0 = h;
    w = std::clamp(w, 100, 800);
    h = w / 2;
    return w == w0 && h == h0;
  }
  void OnParentWindowResize(int w, int h) override
  {
    if (!GetUI()) return;
    ConstrainEditorResize(w, h);
    GetUI()->Resize(200, 100, w / (200.f * GetUI()->GetPlatformWindowScale()), false);
    mEditorWidth = w;
    mEditorHeight = h;
  }
};

// --- The host side ----------------------------------------------------------------------------

class RunLoop : public Linux::IRunLoop
{
public:
  tresult PLUGIN_API queryInterface(const TUID, void** obj) override
  {
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }
  tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
  {
    mHandlers[handler] = fd;
    return kResultOk;
  }
  tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override
  {
    mHandlers.erase(handler);
    return kResultOk;
  }
  tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval ms) override
  {
    mTimers[handler] = {std::chrono::milliseconds(ms), std::chrono::steady_clock::now()};
    return kResultOk;
  }
  tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override
  {
    mTimers.erase(handler);
    return kResultOk;
  }

  // Runs the handlers and timers for a while, as a host's loop does.
  void Pump(int ms)
  {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end)
    {
      for (auto [handler, fd] : std::map(mHandlers))
      {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 2) > 0 && mHandlers.count(handler)) handler->onFDIsSet(fd);
      }
      for (auto& [handler, timer] : std::map(mTimers))
        if (std::chrono::steady_clock::now() - timer.second >= timer.first && mTimers.count(handler))
        {
          mTimers[handler].second = std::chrono::steady_clock::now();
          handler->onTimer();
        }
    }
  }

  size_t Registered() const { return mHandlers.size() + mTimers.size(); }

private:
  std::map<Linux::IEventHandler*, int> mHandlers;
  std::map<Linux::ITimerHandler*, std::pair<std::chrono::milliseconds, std::chrono::steady_clock::time_point>>
      mTimers;
};

class Frame final : public IPlugFrame
{
public:
  Frame(RunLoop& loop, Display* display, Window parent) : mLoop(loop), mDisplay(display), mParent(parent) {}
  tresult PLUGIN_API queryInterface(const TUID queried, void** obj) override
  {
    if (FUnknownPrivate::iidEqual(queried, Linux::IRunLoop::iid))
    {
      *obj = &mLoop;
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }
  // A host grants the size, resizes its window, then tells the view.
  tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* newSize) override
  {
    requests.push_back({newSize->getWidth(), newSize->getHeight()});
    XResizeWindow(mDisplay, mParent, static_cast<unsigned>(newSize->getWidth()),
                  static_cast<unsigned>(newSize->getHeight()));
    XSync(mDisplay, False);
    view->onSize(newSize);
    return kResultTrue;
  }
  std::vector<std::pair<int, int>> requests;

private:
  RunLoop& mLoop;
  Display* mDisplay;
  Window mParent;
};

class Handler : public Vst::IComponentHandler
{
public:
  tresult PLUGIN_API queryInterface(const TUID, void** obj) override
  {
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }
  tresult PLUGIN_API beginEdit(Vst::ParamID id) override { return Log("begin", id); }
  tresult PLUGIN_API performEdit(Vst::ParamID id, Vst::ParamValue v) override
  {
    return Log(v > 0.5 ? "perform 1" : "perform 0", id);
  }
  tresult PLUGIN_API endEdit(Vst::ParamID id) override { return Log("end", id); }
  tresult PLUGIN_API restartComponent(int32) override { return kResultOk; }
  std::vector<std::string> edits;

private:
  tresult Log(const std::string& what, Vst::ParamID id)
  {
    edits.push_back(what + " " + std::to_string(id));
    return kResultOk;
  }
};

struct X11ViewTest : ::testing::Test
{
  Display* display = nullptr;
  Window parent = 0;
  RunLoop loop;
  Handler handler;
  TestPlug* plug = nullptr;
  IPlugView* view = nullptr;
  std::unique_ptr<Frame> frame;

  void SetUp() override
  {
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 100, 0, 0, 0);
    XMapWindow(display, parent);
    XSync(display, False);
    frame = std::make_unique<Frame>(loop, display, parent);
    plug = new TestPlug();
    ASSERT_EQ(plug->initialize(nullptr), kResultOk);
    plug->setComponentHandler(&handler);
    view = plug->createView(Vst::ViewType::kEditor);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
    view->setFrame(frame.get());
  }

  void TearDown() override
  {
    if (view)
    {
      view->removed();
      view->release();
    }
    if (plug)
    {
      plug->terminate();
      plug->release();
    }
    if (display)
    {
      XDestroyWindow(display, parent);
      XCloseDisplay(display);
    }
  }

  bool Attach()
  {
    return view->attached(reinterpret_cast<void*>(static_cast<uintptr_t>(parent)),
                          kPlatformTypeX11EmbedWindowID) == kResultOk;
  }

  Window Child() { return kmtest::OnlyChild(display, parent); }

  // The colour at a point of the parent window, 0xRRGGBB.
  unsigned long PixelAt(int x, int y)
  {
    XSync(display, False);
    XImage* image = XGetImage(display, parent, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0xFFFFFFFF;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
  }

  void ClickAt(int x, int y) { kmtest::SendClick(display, Child(), x, y); }

  void PressKey(KeySym sym) { kmtest::SendKey(display, Child(), sym); }
};

TEST_F(X11ViewTest, AttachesPaintsTogglesOnceAndFollowsAHostResize)
{
  ViewRect size;
  ASSERT_EQ(view->getSize(&size), kResultOk);
  EXPECT_EQ(size.getWidth(), 200);
  EXPECT_EQ(size.getHeight(), 100);
  ASSERT_TRUE(Attach());
  ASSERT_NE(Child(), 0u);
  loop.Pump(200);
  EXPECT_EQ(PixelAt(100, 50), 0x5A5A5Au); // the toggle, off
  EXPECT_EQ(PixelAt(10, 90), 0x0A0A0Au);  // the background

  ClickAt(100, 50);
  loop.Pump(200);
  EXPECT_EQ(handler.edits, (std::vector<std::string>{"begin 0", "perform 1 0", "end 0"}));
  EXPECT_DOUBLE_EQ(plug->GetParam(0)->Value(), 1.0);
  EXPECT_EQ(PixelAt(100, 50), 0x00C800u);

  // The user drags the host's frame: the host asks, then resizes.
  ViewRect proposed(0, 0, 400, 300);
  EXPECT_EQ(view->checkSizeConstraint(&proposed), kResultTrue);
  EXPECT_EQ(proposed.getWidth(), 400);
  EXPECT_EQ(proposed.getHeight(), 200);
  XResizeWindow(display, parent, 400, 200);
  XSync(display, False);
  EXPECT_EQ(view->onSize(&proposed), kResultOk);
  loop.Pump(200);
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, Child(), &attributes);
  EXPECT_EQ(attributes.width, 400);
  EXPECT_EQ(attributes.height, 200);
  EXPECT_EQ(PixelAt(90, 40), 0x0A0A0Au); // scale 2: the toggle starts at 100, 50
  EXPECT_EQ(PixelAt(290, 140), 0x00C800u);

  ClickAt(290, 140);
  loop.Pump(100);
  EXPECT_DOUBLE_EQ(plug->GetParam(0)->Value(), 0.0);
  EXPECT_EQ(handler.edits.size(), 6u);
}

TEST_F(X11ViewTest, PopupLeavesTheHostsLoopRunningUntilTheUserChooses)
{
  // A timer of the host's own, as a DAW runs for its other windows.
  struct : Linux::ITimerHandler
  {
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override
    {
      *obj = nullptr;
      return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    void PLUGIN_API onTimer() override { ++ticks; }
    int ticks = 0;
  } hostTimer;
  ASSERT_TRUE(Attach());
  loop.registerTimer(&hostTimer, 20);
  loop.Pump(100);

  ClickAt(10, 10);
  loop.Pump(100);
  ASSERT_TRUE(GetGraphics(*plug)->IsModalOpen());
  // The menu waits for the user; the host's loop and its timers go on meanwhile.
  const int ticksBefore = hostTimer.ticks;
  loop.Pump(200);
  EXPECT_GE(hostTimer.ticks - ticksBefore, 2);
  EXPECT_EQ(plug->chosen, -2);

  // The second item: 4 units of padding below the button, then 20 per item.
  ClickAt(20, 20 + 4 + 20 + 10);
  loop.Pump(100);
  EXPECT_EQ(plug->chosen, 1);
  EXPECT_FALSE(GetGraphics(*plug)->IsModalOpen());

  // Escape, sent to the window, dismisses it.
  ClickAt(10, 10);
  loop.Pump(100);
  PressKey(XK_Escape);
  loop.Pump(100);
  EXPECT_EQ(plug->chosen, -1);
  loop.unregisterTimer(&hostTimer);
}

TEST_F(X11ViewTest, TextEntryTakesKeysFromTheWindow)
{
  ASSERT_TRUE(Attach());
  loop.Pump(100);
  ClickAt(180, 10);
  loop.Pump(100);
  for (KeySym sym : {XK_4, XK_2, XK_period, XK_5, XK_BackSpace, XK_Return})
    PressKey(sym);
  loop.Pump(200);
  EXPECT_EQ(plug->confirmed, "42.");
}

TEST_F(X11ViewTest, ResizeFromTheEditorAsksTheHostsFrame)
{
  ASSERT_TRUE(Attach());
  loop.Pump(50);
  GetGraphics(*plug)->Resize(200, 100, 1.5f, true);
  EXPECT_EQ(frame->requests, (std::vector<std::pair<int, int>>{{300, 150}}));
  loop.Pump(100);
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, Child(), &attributes);
  EXPECT_EQ(attributes.width, 300);
  ViewRect size;
  view->getSize(&size);
  EXPECT_EQ(size.getWidth(), 300);
  EXPECT_EQ(plug->mEditorWidth, 300);
}

TEST_F(X11ViewTest, RemovedClosesTheEditorAndLeavesTheRunLoop)
{
  ASSERT_TRUE(Attach());
  loop.Pump(50);
  // The editor's events and frame tick, and the idle tick: the plug-in's context offered no run loop.
  EXPECT_EQ(loop.Registered(), 3u);
  EXPECT_EQ(view->removed(), kResultOk);
  EXPECT_EQ(loop.Registered(), 0u);
  EXPECT_EQ(plug->GetUI(), nullptr);
  XSync(display, False);
  EXPECT_EQ(Child(), 0u);
  // Attached again, it opens again.
  ASSERT_TRUE(Attach());
  loop.Pump(50);
  EXPECT_NE(plug->GetUI(), nullptr);
}

TEST_F(X11ViewTest, ContentScaleSizesTheWindow)
{
  IPlugViewContentScaleSupport* scaleSupport = nullptr;
  EXPECT_EQ(view->queryInterface(IPlugViewContentScaleSupport::iid, reinterpret_cast<void**>(&scaleSupport)),
            kResultOk);
  ASSERT_TRUE(Attach());
  loop.Pump(50);
  EXPECT_EQ(scaleSupport->setContentScaleFactor(2.f), kResultTrue);
  EXPECT_FLOAT_EQ(GetGraphics(*plug)->GetPlatformWindowScale(), 2.f);
  EXPECT_EQ(frame->requests.back(), std::make_pair(400, 200));
  scaleSupport->release();
}

TEST_F(X11ViewTest, NoRunLoopNoView)
{
  view->setFrame(nullptr);
  EXPECT_FALSE(Attach());
  EXPECT_EQ(plug->GetUI(), nullptr);
}

} // namespace
