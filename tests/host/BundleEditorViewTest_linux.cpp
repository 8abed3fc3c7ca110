// The whole editor through the test host, driven only through the VST3 interfaces: the view opens in
// a real X11 window of the host's under an Xvfb of the test's own, paints, takes a click on the Bypass
// pill as X events and closes cleanly; its menus and message boxes leave the host's loop running.

#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "tests/host/BundleFixture.h"
#include "tests/host/EditorViewChecks.h"
#include "tests/support/UserDataFolder.h"
#include "tools/host/EditorView.h"
#include "tools/host/HostObject.h"

// After everything else: the X11 headers' macros (None, Bool, ...) clash with names there.
#include "tests/host/X11HostFixture.h"
#include <X11/Xutil.h>

#include "tests/support/X11Embedded.h"

// Cairo's X11 back end keeps a small cache of its own past the end of the program.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
  return "leak:libcairo.so\n";
}

namespace
{
using namespace Steinberg;
using namespace editorview;

constexpr unsigned long kParentBackground = 0x123456;

class EditorViewTest : public X11HostTest<BundleTest>
{
protected:
  // The plug-in's own window inside ours.
  Window PluginWindow() const { return kmtest::OnlyChild(display, parent); }

  // How many distinct colours a grid of samples of window shows; the host's background counts none.
  int SampledColours(Window window, int width, int height) const
  {
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) return 0;
    std::set<unsigned long> colours;
    for (int y = 0; y < height; y += 4)
      for (int x = 0; x < width; x += 4)
        colours.insert(XGetPixel(image, x, y) & 0xffffff);
    XDestroyImage(image);
    colours.erase(kParentBackground);
    return static_cast<int>(colours.size());
  }

  std::unique_ptr<kmhost::EditorView> OpenPainted(kmhost::Instance& instance)
  {
    return editorview::OpenPainted(
        instance, sizeBeforeOpening,
        [this](int width, int height)
        {
          CreateParent(width, height, kParentBackground);
          return static_cast<uintptr_t>(parent);
        },
        [this](int width, int height) { return SampledColours(PluginWindow(), width, height); });
  }

  ViewRect sizeBeforeOpening;
};

// A timer of the host's own on its run loop, as a DAW runs for its other windows.
class HostTimer : public kmhost::HostObject<Linux::ITimerHandler>
{
public:
  void PLUGIN_API onTimer() override { ++ticks; }
  int ticks = 0;
};

// The view's window inside the host's, stepped by the host's run loop.
class X11HostWindow : public HostWindow
{
public:
  X11HostWindow(Display* display, Window window, std::unique_ptr<kmhost::EditorView> view,
                kmhost::RunLoop& loop)
      : mDisplay(display), mWindow(window), mView(std::move(view)), mLoop(loop),
        mTimer(kmhost::MakeHostObject<HostTimer>())
  {
    const kmhost::HostCall hostsOwn;
    mLoop.registerTimer(mTimer, 20); // the idle period
  }
  ~X11HostWindow() override
  {
    const kmhost::HostCall hostsOwn;
    mLoop.unregisterTimer(mTimer);
  }

  void Click(int x, int y) override { kmtest::SendClick(mDisplay, mWindow, x, y); }
  void Type(const std::string& lowerCaseLetters) override
  {
    for (char c : lowerCaseLetters)
      kmtest::SendKey(mDisplay, mWindow, XStringToKeysym(std::string(1, c).c_str()));
  }
  void PressEnter() override { kmtest::SendKey(mDisplay, mWindow, XK_Return); }
  unsigned PixelAt(int x, int y) override
  {
    XImage* image = XGetImage(mDisplay, mWindow, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0xFFFFFFFF;
    const auto pixel = static_cast<unsigned>(XGetPixel(image, 0, 0) & 0xFFFFFF);
    XDestroyImage(image);
    return pixel;
  }
  void Turn() override
  {
    // The events sent so far have reached the plug-in's connection.
    XSync(mDisplay, False);
    mView->Pump();
  }
  int HostTimerTicks() const override { return mTimer->ticks; }

private:
  Display* mDisplay;
  Window mWindow;
  std::unique_ptr<kmhost::EditorView> mView;
  kmhost::RunLoop& mLoop;
  IPtr<HostTimer> mTimer;
};

TEST_F(EditorViewTest, OpensPaintsTakesOneBypassEditAndClosesCleanly)
{
  auto instance = NewInstance();
  ASSERT_TRUE(instance);
  kmhost::RunLoop& loop = *host->Loop();
  const int timersBefore = loop.TimerCount();
  const int handlersBefore = loop.EventHandlerCount();

  auto view = OpenPainted(*instance);
  ASSERT_TRUE(view);
  EXPECT_GT(loop.TimerCount(), timersBefore);
  const Window child = PluginWindow();
  ASSERT_NE(child, 0u);

  // One click on the Bypass pill is exactly one edit of the bypass parameter.
  instance->Handler().Clear();
  // Xvfb reports 96 dots per inch: the editor draws at scale 1, its own size.
  ASSERT_EQ(view->Size().getWidth(), sizeBeforeOpening.getWidth());
  kmtest::SendClick(display, child, kBypassX, kBypassY);
  ExpectOneBypassEdit(*view, *instance);

  // Closed: the view gives back every timer and handler it took.
  EXPECT_EQ(view->Close(), kResultOk);
  EXPECT_EQ(loop.TimerCount(), timersBefore);
  EXPECT_EQ(loop.EventHandlerCount(), handlersBefore);
  view.reset();
  XSync(display, False);
  EXPECT_EQ(PluginWindow(), 0u);
}

TEST_F(EditorViewTest, MenusAndMessageBoxesLeaveTheHostsLoopRunning)
{
  testsupport::UserDataFolder folder;
  ExpectDialogsLeaveTheHostsLoopRunning(*host, folder.Path(),
                                        [&](kmhost::Instance& mixer) -> std::unique_ptr<HostWindow>
                                        {
                                          auto view = OpenPainted(mixer);
                                          if (!view) return nullptr;
                                          return std::make_unique<X11HostWindow>(
                                              display, PluginWindow(), std::move(view), *host->Loop());
                                        });
}

} // namespace
