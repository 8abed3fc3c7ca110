#pragma once
// A bundle test whose host shows the plug-in's editor in an X11 window of its own, on an Xvfb of the
// test suite's own. Include it after everything else: the X11 headers' macros (None, Bool, ...) clash
// with names there.

#include <dlfcn.h>

#include <memory>
#include <string>

#include "tests/support/Xvfb.h"
#include "tools/host/Host.h"

#include <X11/Xlib.h>

template <typename BundleFixture>
class X11HostTest : public BundleFixture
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
    BundleFixture::SetUp();
    // The editor's libraries (fonts, images) keep caches for the life of the process; a host that
    // unloads the bundle would unmap them with it and LeakSanitizer would call them lost.
    ASSERT_TRUE(dlopen(kmhost::Module::BinaryPath(kmhost::BuiltBundlePath()).c_str(),
                       RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE));
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
  }
  void TearDown() override
  {
    DestroyParent();
    if (display) XCloseDisplay(display);
  }

  // The host's window, sized to the view as a DAW does before attaching.
  void CreateParent(int width, int height, unsigned long background)
  {
    parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(width),
                                 static_cast<unsigned>(height), 0, 0, background);
    XMapWindow(display, parent);
    XSync(display, False);
  }
  void DestroyParent()
  {
    if (parent) XDestroyWindow(display, parent);
    parent = 0;
  }

  static inline std::unique_ptr<kmtest::Xvfb> xvfb;
  static inline std::string startError;
  Display* display = nullptr;
  Window parent = 0;
};
