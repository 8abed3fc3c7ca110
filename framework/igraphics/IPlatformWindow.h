#pragma once
// What IGraphics needs from the window that shows it: a native child window on a desktop, or the
// headless stand-in of the tests. User-interface thread.

#include "framework/igraphics/IGraphicsStructs.h"

namespace iplug
{
namespace igraphics
{

class IPlatformWindow
{
public:
  virtual ~IPlatformWindow() = default;

  // The native window handle given back to the host (null without a window).
  virtual void* GetHandle() const = 0;
  // The window's new size in window pixels.
  virtual void SetSize(int width, int height) = 0;
  // Shows the parts of the back buffer that were redrawn, in window pixels.
  virtual void Present(const IRECT* pRects, int nRects) = 0;
  virtual void SetCursor(ECursor cursor, bool hidden) = 0;
  // Hands an address to the system's browser; true when that was started.
  virtual bool OpenURL(const char* url) = 0;
  // A text entry, popup or message box opened: the window wants the keyboard. Released when the
  // last of them closes, back to whoever had it (the host's shortcuts work again).
  virtual void RequestKeyboardFocus() = 0;
  virtual void ReleaseKeyboardFocus() = 0;
  // A descriptor that becomes readable when events wait (-1: none), and the call that handles
  // them; the host's run loop watches the one and calls the other through IGraphics.
  virtual int GetEventFd() const { return -1; }
  virtual void ProcessEvents() {}
};

} // namespace igraphics
} // namespace iplug
