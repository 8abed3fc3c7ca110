// The whole editor through the test host, driven only through the VST3 interfaces: the view opens in
// a real X11 window of the host's under an Xvfb of the test's own, paints, takes a click on the Bypass
// pill as X events and closes cleanly.

#include <dlfcn.h>

#include <memory>
#include <set>
#include <string>

#include "tests/host/BundleFixture.h"
#include "tests/host/EditorViewChecks.h"
#include "tests/support/Xvfb.h"
#include "tools/host/EditorView.h"

// After everything else: the X11 headers' macros (None, Bool, ...) clash with names there.
#include <X11/Xlib.h>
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

class EditorViewTest : public BundleTest
{
protected:
  static void SetUpTestSuite()
  {
    xvfb = std::make_unique<kmtest::Xvfb>();
    startError = xvfb->Start();
  }
  static void TearDownTestSuite() { xvfb.reset(); }

  void SetUp() override
  {
    ASSERT_TRUE(startError.empty()) << startError;
    BundleTest::SetUp();
    // The editor's libraries (fonts, images) keep caches for the life of the process; a host that
    // unloads the bundle would unmap them with it and LeakSanitizer would call them lost.
    ASSERT_TRUE(dlopen(kmhost::Module::BinaryPath(kmhost::BuiltBundlePath()).c_str(),
                       RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE));
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
  }
  void TearDown() override
  {
    if (parent) XDestroyWindow(display, parent);
    if (display) XCloseDisplay(display);
  }

  // The host's window, sized to the view as a DAW does before attaching.
  void CreateParent(int width, int height)
  {
    parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(width),
                                 static_cast<unsigned>(height), 0, 0, kParentBackground);
    XMapWindow(display, parent);
    XSync(display, False);
  }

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

  static std::unique_ptr<kmtest::Xvfb> xvfb;
  static std::string startError;
  Display* display = nullptr;
  Window parent = 0;
};

std::unique_ptr<kmtest::Xvfb> EditorViewTest::xvfb;
std::string EditorViewTest::startError;

TEST_F(EditorViewTest, OpensPaintsTakesOneBypassEditAndClosesCleanly)
{
  auto instance = NewInstance();
  ASSERT_TRUE(instance);
  kmhost::RunLoop& loop = *host->Loop();
  const int timersBefore = loop.TimerCount();
  const int handlersBefore = loop.EventHandlerCount();

  ViewRect size;
  ASSERT_NO_FATAL_FAILURE(ReadSizeBeforeOpening(*instance, size));
  CreateParent(size.getWidth(), size.getHeight());

  std::string error;
  auto view = kmhost::EditorView::Open(*instance, parent, error);
  ASSERT_TRUE(view) << error;
  EXPECT_GT(loop.TimerCount(), timersBefore);
  const Window child = PluginWindow();
  ASSERT_NE(child, 0u);
  const int width = view->Size().getWidth(), height = view->Size().getHeight();

  // Painted: most of the window is the editor's, not the host's background.
  EXPECT_TRUE(view->PumpUntil([&] { return SampledColours(child, width, height) >= kPaintedColours; }))
      << SampledColours(child, width, height) << " colours painted";

  // One click on the Bypass pill is exactly one edit of the bypass parameter.
  instance->Handler().Clear();
  // Xvfb reports 96 dots per inch: the editor draws at scale 1, its own size.
  ASSERT_EQ(width, size.getWidth());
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

} // namespace
