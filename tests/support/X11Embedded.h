#pragma once
// The plug-in's window embedded in a host window, as a test finds it, clicks it and types into it.
// Include after every other header: the X11 headers' macros clash with names there.

#include <X11/Xlib.h>

namespace kmtest
{

// The only child of parent, or 0 when it has none or several.
inline Window OnlyChild(Display* display, Window parent)
{
  Window root = 0, parentOfParent = 0, *children = nullptr;
  unsigned count = 0;
  XQueryTree(display, parent, &root, &parentOfParent, &children, &count);
  const Window child = count == 1 ? children[0] : 0;
  if (children) XFree(children);
  return child;
}

// A left click as synthetic press and release events: what a user's click would deliver to window,
// without the XTest extension.
inline void SendClick(Display* display, Window window, int x, int y)
{
  for (int type : {ButtonPress, ButtonRelease})
  {
    XEvent e{};
    e.xbutton.type = type;
    e.xbutton.display = display;
    e.xbutton.window = window;
    e.xbutton.x = x;
    e.xbutton.y = y;
    e.xbutton.button = Button1;
    e.xbutton.same_screen = True;
    e.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
    XSendEvent(display, window, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
  }
  XFlush(display);
}

// A key press as the window with the keyboard focus receives it.
inline void SendKey(Display* display, Window window, KeySym sym)
{
  XEvent e{};
  e.xkey.type = KeyPress;
  e.xkey.display = display;
  e.xkey.window = window;
  e.xkey.keycode = XKeysymToKeycode(display, sym);
  e.xkey.same_screen = True;
  XSendEvent(display, window, False, KeyPressMask, &e);
  XFlush(display);
}

} // namespace kmtest
