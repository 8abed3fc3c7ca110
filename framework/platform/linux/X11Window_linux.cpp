// The editor's native window on Linux: an X11 child window inside the host's window, on a display
// connection of its own. Drawing happens in IGraphics' back buffer; this window only shows the
// parts that changed and turns X events into IGraphics events.

#include <chrono>
#include <cstdint>
#include <map>
#include <thread>

// Before the X11 headers, whose macros (None, ...) would clash with names in ours.
#include "framework/igraphics/IGraphics.h"
#include "framework/platform/NativeWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>
#include <cairo.h>
#include <dlfcn.h>

namespace iplug
{
namespace platform
{

namespace
{
// Cairo's pixel library sets up tables when it is loaded and never frees them. A host that
// unloads the plug-in would unload it too and lose them (12 kB at each load); pinned, it is loaded
// once per process. Done when the module is loaded, before any drawing.
const bool gPixmanPinned = []
{
  void* pixman = dlopen("libpixman-1.so.0", RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  if (pixman) dlclose(pixman);
  return pixman != nullptr;
}();

using igraphics::ECursor;
using igraphics::EVirtualKey;
using igraphics::IKeyPress;
using igraphics::IMouseMod;
using igraphics::IRECT;

int IgnoreXError(Display*, XErrorEvent*)
{
  return 0;
}

unsigned FontCursorFor(ECursor cursor)
{
  switch (cursor)
  {
  case ECursor::ARROW:
    return XC_left_ptr;
  case ECursor::IBEAM:
    return XC_xterm;
  case ECursor::WAIT:
    return XC_watch;
  case ECursor::CROSS:
    return XC_crosshair;
  case ECursor::UPARROW:
    return XC_sb_up_arrow;
  case ECursor::SIZENWSE:
    return XC_bottom_right_corner;
  case ECursor::SIZENESW:
    return XC_bottom_left_corner;
  case ECursor::SIZEWE:
    return XC_sb_h_double_arrow;
  case ECursor::SIZENS:
    return XC_sb_v_double_arrow;
  case ECursor::SIZEALL:
    return XC_fleur;
  case ECursor::INO:
    return XC_X_cursor;
  case ECursor::HAND:
    return XC_hand2;
  case ECursor::APPSTARTING:
    return XC_watch;
  case ECursor::HELP:
    return XC_question_arrow;
  }
  return XC_left_ptr;
}

IKeyPress TranslateKey(XKeyEvent& event)
{
  IKeyPress key;
  key.shift = (event.state & ShiftMask) != 0;
  key.control = (event.state & ControlMask) != 0;
  char buffer[16] = {};
  KeySym sym = NoSymbol;
  XLookupString(&event, buffer, sizeof(buffer) - 1, &sym, nullptr);
  switch (sym)
  {
  case XK_BackSpace:
    key.vk = EVirtualKey::Backspace;
    return key;
  case XK_Delete:
  case XK_KP_Delete:
    key.vk = EVirtualKey::Delete;
    return key;
  case XK_Return:
  case XK_KP_Enter:
    key.vk = EVirtualKey::Enter;
    return key;
  case XK_Escape:
    key.vk = EVirtualKey::Escape;
    return key;
  case XK_Tab:
    key.vk = EVirtualKey::Tab;
    return key;
  case XK_Left:
  case XK_KP_Left:
    key.vk = EVirtualKey::Left;
    return key;
  case XK_Right:
  case XK_KP_Right:
    key.vk = EVirtualKey::Right;
    return key;
  case XK_Up:
  case XK_KP_Up:
    key.vk = EVirtualKey::Up;
    return key;
  case XK_Down:
  case XK_KP_Down:
    key.vk = EVirtualKey::Down;
    return key;
  case XK_Home:
  case XK_KP_Home:
    key.vk = EVirtualKey::Home;
    return key;
  case XK_End:
  case XK_KP_End:
    key.vk = EVirtualKey::End;
    return key;
  default:
    break;
  }
  // Keysyms of Latin-1 are the code points; 0x01xxxxxx keysyms carry a code point directly.
  if ((sym >= 0x20 && sym <= 0x7E) || (sym >= 0xA0 && sym <= 0xFF))
    key.codepoint = static_cast<char32_t>(sym);
  else if ((sym & 0xFF000000) == 0x01000000)
    key.codepoint = static_cast<char32_t>(sym & 0x00FFFFFF);
  else if (sym >= XK_KP_0 && sym <= XK_KP_9)
    key.codepoint = static_cast<char32_t>('0' + (sym - XK_KP_0));
  else if (sym == XK_KP_Decimal || sym == XK_KP_Separator)
    key.codepoint = '.';
  else if (sym == XK_KP_Subtract)
    key.codepoint = '-';
  else if (sym == XK_KP_Add)
    key.codepoint = '+';
  return key;
}

IMouseMod ModFromState(unsigned state)
{
  return IMouseMod((state & Button1Mask) != 0, (state & Button3Mask) != 0, (state & ShiftMask) != 0,
                   (state & ControlMask) != 0, (state & Mod1Mask) != 0);
}

class X11Window : public igraphics::IPlatformWindow
{
public:
  X11Window(igraphics::IGraphics& graphics, Display* display, Window window, Visual* visual)
      : mGraphics(graphics), mDisplay(display), mWindow(window), mVisual(visual)
  {
  }

  ~X11Window() override
  {
    if (mSurface)
    {
      // The connection is ours alone: Cairo's per-display state goes with it.
      cairo_device_t* device = cairo_device_reference(cairo_surface_get_device(mSurface));
      cairo_surface_destroy(mSurface);
      cairo_device_finish(device);
      cairo_device_destroy(device);
    }
    for (auto& entry : mCursors)
      XFreeCursor(mDisplay, entry.second);
    if (mBlankCursor) XFreeCursor(mDisplay, mBlankCursor);
    // The host may have destroyed its window, and ours with it, already: an error here must not
    // end the host's process through Xlib's default handler.
    XSync(mDisplay, False);
    auto* previous = XSetErrorHandler(IgnoreXError);
    if (!mDestroyed) XDestroyWindow(mDisplay, mWindow);
    XSync(mDisplay, False);
    XSetErrorHandler(previous);
    XCloseDisplay(mDisplay);
  }

  void* GetHandle() const override { return reinterpret_cast<void*>(static_cast<uintptr_t>(mWindow)); }

  void SetSize(int width, int height) override
  {
    if (width <= 0 || height <= 0 || (width == mWidth && height == mHeight)) return;
    mWidth = width;
    mHeight = height;
    XResizeWindow(mDisplay, mWindow, static_cast<unsigned>(width), static_cast<unsigned>(height));
    // A new surface for the new size at the next Present.
    if (mSurface) cairo_surface_destroy(mSurface);
    mSurface = nullptr;
    XFlush(mDisplay);
  }

  void Present(const IRECT* pRects, int nRects) override
  {
    const igraphics::IGraphics::PixelView pixels = mGraphics.GetBackBufferPixels();
    if (!pixels.data || mDestroyed) return;
    // The back buffer's words are Cairo's ARGB32 layout; the image surface only borrows them.
    cairo_surface_t* source =
        cairo_image_surface_create_for_data(const_cast<unsigned char*>(pixels.data), CAIRO_FORMAT_ARGB32,
                                            pixels.width, pixels.height, pixels.stride);
    if (!mSurface) mSurface = cairo_xlib_surface_create(mDisplay, mWindow, mVisual, mWidth, mHeight);
    cairo_t* cr = cairo_create(mSurface);
    for (int i = 0; i < nRects; ++i)
      cairo_rectangle(cr, pRects[i].L, pRects[i].T, pRects[i].W(), pRects[i].H());
    cairo_clip(cr);
    cairo_set_source_surface(cr, source, 0.0, 0.0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(source);
    cairo_surface_flush(mSurface);
    XFlush(mDisplay);
  }

  void SetCursor(ECursor cursor, bool hidden) override
  {
    Cursor shape = None;
    if (hidden)
    {
      if (!mBlankCursor)
      {
        static const char empty[1] = {0};
        Pixmap pixmap = XCreateBitmapFromData(mDisplay, mWindow, empty, 1, 1);
        XColor black{};
        mBlankCursor = XCreatePixmapCursor(mDisplay, pixmap, pixmap, &black, &black, 0, 0);
        XFreePixmap(mDisplay, pixmap);
      }
      shape = mBlankCursor;
    }
    else
    {
      auto it = mCursors.find(cursor);
      if (it == mCursors.end())
        it = mCursors.emplace(cursor, XCreateFontCursor(mDisplay, FontCursorFor(cursor))).first;
      shape = it->second;
    }
    XDefineCursor(mDisplay, mWindow, shape);
    XFlush(mDisplay);
  }

  bool OpenURL(const char* url) override { return OpenURLInBrowser(url); }

  void RequestKeyboardFocus() override
  {
    // Focus can only go to a window that is shown; asking otherwise is an X error.
    XWindowAttributes attributes{};
    if (mDestroyed || !XGetWindowAttributes(mDisplay, mWindow, &attributes) ||
        attributes.map_state != IsViewable)
      return;
    int revert = 0;
    XGetInputFocus(mDisplay, &mFocusBefore, &revert);
    XSetInputFocus(mDisplay, mWindow, RevertToParent, CurrentTime);
    XFlush(mDisplay);
  }

  void ReleaseKeyboardFocus() override
  {
    Window focus = None;
    int revert = 0;
    XGetInputFocus(mDisplay, &focus, &revert);
    // Only while we still have it, and to a window that may have gone: errors are ignored.
    if (!mDestroyed && focus == mWindow && mFocusBefore != None && mFocusBefore != PointerRoot)
    {
      auto* previous = XSetErrorHandler(IgnoreXError);
      XSetInputFocus(mDisplay, mFocusBefore, RevertToParent, CurrentTime);
      XSync(mDisplay, False);
      XSetErrorHandler(previous);
    }
    mFocusBefore = None;
  }

  int GetEventFd() const override { return ConnectionNumber(mDisplay); }

  void ProcessEvents() override
  {
    while (!mDestroyed && XPending(mDisplay) > 0)
    {
      XEvent event;
      XNextEvent(mDisplay, &event);
      Handle(event);
    }
  }

private:
  void Handle(XEvent& event)
  {
    switch (event.type)
    {
    case ButtonPress:
    {
      const XButtonEvent& b = event.xbutton;
      const IMouseMod state = ModFromState(b.state);
      if (b.button == Button4 || b.button == Button5)
      {
        mGraphics.OnPlatformMouseWheel(static_cast<float>(b.x), static_cast<float>(b.y), state,
                                       b.button == Button4 ? 1.f : -1.f);
      }
      else if (b.button == Button1 || b.button == Button3)
      {
        IMouseMod mod = state;
        mod.L = b.button == Button1;
        mod.R = b.button == Button3;
        mGraphics.OnPlatformMouseDown(static_cast<float>(b.x), static_cast<float>(b.y), mod);
      }
      break;
    }
    case ButtonRelease:
    {
      const XButtonEvent& b = event.xbutton;
      if (b.button != Button1 && b.button != Button3) break;
      IMouseMod mod = ModFromState(b.state);
      mod.L = b.button == Button1;
      mod.R = b.button == Button3;
      mGraphics.OnPlatformMouseUp(static_cast<float>(b.x), static_cast<float>(b.y), mod);
      break;
    }
    case MotionNotify:
    {
      // Only the latest position of a burst matters.
      while (XCheckTypedWindowEvent(mDisplay, mWindow, MotionNotify, &event))
      {
      }
      const XMotionEvent& m = event.xmotion;
      mGraphics.OnPlatformMouseMove(static_cast<float>(m.x), static_cast<float>(m.y), ModFromState(m.state));
      break;
    }
    case LeaveNotify:
      if (event.xcrossing.mode == NotifyNormal) mGraphics.OnPlatformMouseLeave();
      break;
    case Expose:
    {
      // The back buffer holds the whole picture: show the exposed part again.
      const XExposeEvent& e = event.xexpose;
      const IRECT r(static_cast<float>(e.x), static_cast<float>(e.y), static_cast<float>(e.x + e.width),
                    static_cast<float>(e.y + e.height));
      Present(&r, 1);
      break;
    }
    case KeyPress:
      mGraphics.OnPlatformKey(TranslateKey(event.xkey));
      break;
    case DestroyNotify:
      if (event.xdestroywindow.window == mWindow) mDestroyed = true;
      break;
    default:
      break;
    }
  }

  igraphics::IGraphics& mGraphics;
  Display* mDisplay;
  Window mWindow;
  Visual* mVisual;
  int mWidth = 0;
  int mHeight = 0;
  bool mDestroyed = false;
  cairo_surface_t* mSurface = nullptr;
  std::map<ECursor, Cursor> mCursors;
  Cursor mBlankCursor = None;
  Window mFocusBefore = None;
};
} // namespace

std::unique_ptr<igraphics::IPlatformWindow> CreateNativeWindow(igraphics::IGraphics& graphics, void* pParent)
{
  const auto parent = static_cast<Window>(reinterpret_cast<uintptr_t>(pParent));
  if (!parent) return nullptr;
  // An X server under load may refuse a connection for a moment (EAGAIN): a few quick tries.
  Display* display = nullptr;
  for (int attempt = 0; attempt < 5 && !display; ++attempt)
  {
    display = XOpenDisplay(nullptr);
    if (!display) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!display) return nullptr;
  XWindowAttributes parentAttributes{};
  auto* previous = XSetErrorHandler(IgnoreXError);
  const bool parentOk = XGetWindowAttributes(display, parent, &parentAttributes) != 0;
  XSync(display, False);
  XSetErrorHandler(previous);
  if (!parentOk)
  {
    XCloseDisplay(display);
    return nullptr;
  }
  const int w = std::max(1, graphics.WindowWidth()), h = std::max(1, graphics.WindowHeight());
  XSetWindowAttributes attributes{};
  attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                          LeaveWindowMask | KeyPressMask | StructureNotifyMask;
  const Window window =
      XCreateWindow(display, parent, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), 0,
                    CopyFromParent, InputOutput, CopyFromParent, CWEventMask, &attributes);
  XMapWindow(display, window);
  // The window exists for every client, the host included, once attached() returns.
  XSync(display, False);
  auto result = std::make_unique<X11Window>(graphics, display, window, parentAttributes.visual);
  result->SetSize(w, h);
  return result;
}

} // namespace platform
} // namespace iplug
