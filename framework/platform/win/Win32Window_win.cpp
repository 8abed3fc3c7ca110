// The editor's native window on Windows: a child window inside the host's window, on the host's
// user-interface thread. Drawing happens in IGraphics' back buffer; this window only shows the parts
// that changed and turns window messages into IGraphics events. Its own timer drives the frame loop.

#include <algorithm>
#include <cstdint>

#include "framework/igraphics/IGraphics.h"
#include "framework/platform/NativeWindow.h"
#include "framework/platform/win/WindowClass_win.h"

#include <windows.h>
#include <windowsx.h>

namespace iplug
{
namespace platform
{

namespace
{
using igraphics::ECursor;
using igraphics::EVirtualKey;
using igraphics::IKeyPress;
using igraphics::IMouseMod;
using igraphics::IRECT;

constexpr wchar_t kClassName[] = L"IGraphicsWindow";
constexpr UINT_PTR kFrameTimerId = 1;

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// CS_DBLCLKS: a second press comes as a double-click message, which is handled as a press; IGraphics
// decides what is a double click by itself.
ModuleWindowClass gWindowClass(kClassName, WindowProc, CS_DBLCLKS);

// A system cursor id (a number in a pointer, the same under both character sets).
LPCSTR SystemCursorFor(ECursor cursor)
{
  switch (cursor)
  {
  case ECursor::ARROW:
    return IDC_ARROW;
  case ECursor::IBEAM:
    return IDC_IBEAM;
  case ECursor::WAIT:
    return IDC_WAIT;
  case ECursor::CROSS:
    return IDC_CROSS;
  case ECursor::UPARROW:
    return IDC_UPARROW;
  case ECursor::SIZENWSE:
    return IDC_SIZENWSE;
  case ECursor::SIZENESW:
    return IDC_SIZENESW;
  case ECursor::SIZEWE:
    return IDC_SIZEWE;
  case ECursor::SIZENS:
    return IDC_SIZENS;
  case ECursor::SIZEALL:
    return IDC_SIZEALL;
  case ECursor::INO:
    return IDC_NO;
  case ECursor::HAND:
    return IDC_HAND;
  case ECursor::APPSTARTING:
    return IDC_APPSTARTING;
  case ECursor::HELP:
    return IDC_HELP;
  }
  return IDC_ARROW;
}

EVirtualKey VirtualKeyFor(WPARAM key)
{
  switch (key)
  {
  case VK_BACK:
    return EVirtualKey::Backspace;
  case VK_DELETE:
    return EVirtualKey::Delete;
  case VK_RETURN:
    return EVirtualKey::Enter;
  case VK_ESCAPE:
    return EVirtualKey::Escape;
  case VK_TAB:
    return EVirtualKey::Tab;
  case VK_LEFT:
    return EVirtualKey::Left;
  case VK_RIGHT:
    return EVirtualKey::Right;
  case VK_UP:
    return EVirtualKey::Up;
  case VK_DOWN:
    return EVirtualKey::Down;
  case VK_HOME:
    return EVirtualKey::Home;
  case VK_END:
    return EVirtualKey::End;
  default:
    return EVirtualKey::None;
  }
}

bool KeyHeld(int key)
{
  return GetKeyState(key) < 0;
}

IMouseMod ModFromWParam(WPARAM wParam)
{
  return IMouseMod((wParam & MK_LBUTTON) != 0, (wParam & MK_RBUTTON) != 0, (wParam & MK_SHIFT) != 0,
                   (wParam & MK_CONTROL) != 0, KeyHeld(VK_MENU));
}

class Win32Window : public igraphics::IPlatformWindow
{
public:
  explicit Win32Window(igraphics::IGraphics& graphics) : mGraphics(graphics) {}

  ~Win32Window() override
  {
    if (mHwnd && !mDestroyed)
    {
      // No message reaches this object from here on.
      SetWindowLongPtrW(mHwnd, GWLP_USERDATA, 0);
      KillTimer(mHwnd, kFrameTimerId);
      if (GetFocus() == mHwnd) ReturnFocus();
      if (GetCapture() == mHwnd) ReleaseCapture();
      DestroyWindow(mHwnd);
    }
    gWindowClass.Release();
  }

  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  // The frame loop, once the window exists.
  void StartFrames()
  {
    SetTimer(mHwnd, kFrameTimerId, static_cast<UINT>(1000 / std::max(1, mGraphics.FPS())), nullptr);
  }

  void* GetHandle() const override { return mHwnd; }

  void SetSize(int width, int height) override
  {
    if (width <= 0 || height <= 0 || (width == mWidth && height == mHeight)) return;
    mWidth = width;
    mHeight = height;
    if (mHwnd && !mDestroyed)
      SetWindowPos(mHwnd, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
  }

  void Present(const IRECT* pRects, int nRects) override
  {
    if (!mHwnd || mDestroyed) return;
    HDC dc = GetDC(mHwnd);
    if (!dc) return;
    for (int i = 0; i < nRects; ++i)
    {
      const IRECT& r = pRects[i];
      Show(dc, RECT{static_cast<LONG>(r.L), static_cast<LONG>(r.T), static_cast<LONG>(r.R),
                    static_cast<LONG>(r.B)});
    }
    ReleaseDC(mHwnd, dc);
  }

  void SetCursor(ECursor cursor, bool hidden) override
  {
    mCursor = cursor;
    mCursorHidden = hidden;
    if (!mHwnd || mDestroyed) return;
    POINT pointer{};
    // The shape changes at once while the pointer is ours; otherwise at the next WM_SETCURSOR.
    if (GetCapture() == mHwnd || (GetCursorPos(&pointer) && WindowFromPoint(pointer) == mHwnd))
      ::SetCursor(CurrentCursor());
  }

  bool OpenURL(const char* url) override { return OpenURLInBrowser(url); }

  void RequestKeyboardFocus() override
  {
    // Focus can only go to a window that is shown.
    if (!mHwnd || mDestroyed || !IsWindowVisible(mHwnd)) return;
    HWND previous = SetFocus(mHwnd);
    if (previous != mHwnd) mFocusBefore = previous;
  }

  void ReleaseKeyboardFocus() override
  {
    if (mHwnd && !mDestroyed && GetFocus() == mHwnd) ReturnFocus();
    mFocusBefore = nullptr;
  }

  // The window procedure of this window. After a call into IGraphics this object may be gone (the
  // editor may close inside any handler): every case returns right after it.
  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam)
  {
    switch (msg)
    {
    case WM_TIMER:
      if (wParam != kFrameTimerId) break;
      mGraphics.OnPlatformFrame();
      return 0;
    case WM_PAINT:
    {
      // The back buffer holds the whole picture: show the invalid part again.
      PAINTSTRUCT paint;
      if (HDC dc = BeginPaint(mHwnd, &paint))
      {
        Show(dc, paint.rcPaint);
        EndPaint(mHwnd, &paint);
      }
      return 0;
    }
    case WM_PRINTCLIENT:
    {
      RECT client{};
      GetClientRect(mHwnd, &client);
      Show(reinterpret_cast<HDC>(wParam), client);
      return 0;
    }
    case WM_ERASEBKGND:
      // Every pixel is painted from the back buffer.
      return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    {
      const bool left = msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK;
      IMouseMod mod = ModFromWParam(wParam);
      mod.L = left;
      mod.R = !left;
      // Moves and the release outside the window still come here while a button is held.
      mButtonsHeld |= left ? MK_LBUTTON : MK_RBUTTON;
      SetCapture(mHwnd);
      mGraphics.OnPlatformMouseDown(static_cast<float>(GET_X_LPARAM(lParam)),
                                    static_cast<float>(GET_Y_LPARAM(lParam)), mod);
      return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    {
      const bool left = msg == WM_LBUTTONUP;
      IMouseMod mod = ModFromWParam(wParam);
      mod.L = left;
      mod.R = !left;
      mButtonsHeld &= ~static_cast<WPARAM>(left ? MK_LBUTTON : MK_RBUTTON);
      if (mButtonsHeld == 0 && GetCapture() == mHwnd) ReleaseCapture();
      mGraphics.OnPlatformMouseUp(static_cast<float>(GET_X_LPARAM(lParam)),
                                  static_cast<float>(GET_Y_LPARAM(lParam)), mod);
      return 0;
    }
    case WM_CAPTURECHANGED:
    {
      // Another window took the pointer during a press (a system dialog, a switch of program): the
      // press ends here, so no host edit stays open.
      if (mButtonsHeld == 0 || reinterpret_cast<HWND>(lParam) == mHwnd) break;
      IMouseMod mod;
      mod.L = (mButtonsHeld & MK_LBUTTON) != 0;
      mod.R = !mod.L;
      mButtonsHeld = 0;
      mGraphics.OnPlatformMouseUp(mLastX, mLastY, mod);
      return 0;
    }
    case WM_MOUSEMOVE:
    {
      if (!mTrackingLeave)
      {
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, mHwnd, 0};
        mTrackingLeave = TrackMouseEvent(&track) != FALSE;
      }
      mLastX = static_cast<float>(GET_X_LPARAM(lParam));
      mLastY = static_cast<float>(GET_Y_LPARAM(lParam));
      mGraphics.OnPlatformMouseMove(mLastX, mLastY, ModFromWParam(wParam));
      return 0;
    }
    case WM_MOUSELEAVE:
      mTrackingLeave = false;
      mGraphics.OnPlatformMouseLeave();
      return 0;
    case WM_MOUSEWHEEL:
    {
      // The wheel's position is on the screen; one notch is one step, as on the other platforms.
      POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ScreenToClient(mHwnd, &at);
      const float notches = static_cast<float>(GET_WHEEL_DELTA_WPARAM(wParam)) / WHEEL_DELTA;
      mGraphics.OnPlatformMouseWheel(static_cast<float>(at.x), static_cast<float>(at.y),
                                     ModFromWParam(GET_KEYSTATE_WPARAM(wParam)), notches);
      return 0;
    }
    case WM_SETCURSOR:
      if (LOWORD(lParam) != HTCLIENT) break;
      ::SetCursor(CurrentCursor());
      return TRUE;
    case WM_GETDLGCODE:
      // A host that runs its windows as a dialog would take Tab, Enter and the arrows for itself;
      // while a text entry has the keyboard, they are ours.
      return DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS;
    case WM_KEYDOWN:
    {
      IKeyPress key;
      key.vk = VirtualKeyFor(wParam);
      key.shift = KeyHeld(VK_SHIFT);
      key.control = KeyHeld(VK_CONTROL);
      // Control with a letter gives the letter, as on the other platforms (its WM_CHAR is a control
      // character); Control with Alt is AltGr, whose character comes as WM_CHAR.
      if (key.vk == EVirtualKey::None && key.control && !KeyHeld(VK_MENU) && wParam >= 'A' && wParam <= 'Z')
        key.codepoint = static_cast<char32_t>(key.shift ? wParam : wParam - 'A' + 'a');
      if (key.vk == EVirtualKey::None && key.codepoint == 0) break;
      mGraphics.OnPlatformKey(key);
      return 0;
    }
    case WM_CHAR:
    {
      // UTF-16 units: a character beyond the first plane comes as two messages.
      const auto unit = static_cast<char32_t>(wParam & 0xFFFF);
      char32_t codepoint = unit;
      if (unit >= 0xD800 && unit <= 0xDBFF)
      {
        mHighSurrogate = unit;
        return 0;
      }
      if (unit >= 0xDC00 && unit <= 0xDFFF)
        codepoint = mHighSurrogate ? 0x10000 + ((mHighSurrogate - 0xD800) << 10) + (unit - 0xDC00) : 0;
      mHighSurrogate = 0;
      // Control characters (Backspace, Enter, Escape, Tab, Control with a letter) came as keys.
      if (codepoint < 0x20 || codepoint == 0x7F) return 0;
      IKeyPress key;
      key.codepoint = codepoint;
      key.shift = KeyHeld(VK_SHIFT);
      mGraphics.OnPlatformKey(key);
      return 0;
    }
    case WM_NCDESTROY:
      // The host destroyed its window, and ours with it, while the editor is open.
      SetWindowLongPtrW(mHwnd, GWLP_USERDATA, 0);
      mDestroyed = true;
      mButtonsHeld = 0;
      break;
    default:
      break;
    }
    return DefWindowProcW(mHwnd, msg, wParam, lParam);
  }

  void SetHandle(HWND hwnd) { mHwnd = hwnd; }

private:
  HCURSOR CurrentCursor() const
  {
    return mCursorHidden ? nullptr : LoadCursorA(nullptr, SystemCursorFor(mCursor));
  }

  // The keyboard back to whoever had it before the text entry; to the host's window when nobody had.
  void ReturnFocus()
  {
    HWND target = mFocusBefore && IsWindow(mFocusBefore) ? mFocusBefore : GetParent(mHwnd);
    mFocusBefore = nullptr;
    SetFocus(target);
  }

  // Copies a rectangle of the back buffer (window pixels) to the same place of the device.
  void Show(HDC dc, const RECT& area) const
  {
    const igraphics::IGraphics::PixelView pixels = mGraphics.GetBackBufferPixels();
    if (!pixels.data || pixels.stride < pixels.width * 4) return;
    const LONG left = std::max<LONG>(area.left, 0), top = std::max<LONG>(area.top, 0);
    const LONG right = std::min<LONG>(area.right, pixels.width);
    const LONG bottom = std::min<LONG>(area.bottom, pixels.height);
    if (right <= left || bottom <= top) return;
    // The rows of the area as a top-down 32-bit bitmap of their own, one row being the back
    // buffer's stride: its bytes (blue, green, red, alpha) are what a 32-bit DIB holds.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = pixels.stride / 4;
    info.bmiHeader.biHeight = -(bottom - top);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const unsigned char* firstRow =
        pixels.data + static_cast<size_t>(top) * static_cast<size_t>(pixels.stride);
    SetDIBitsToDevice(dc, left, top, static_cast<DWORD>(right - left), static_cast<DWORD>(bottom - top), left,
                      0, 0, static_cast<UINT>(bottom - top), firstRow, &info, DIB_RGB_COLORS);
  }

  igraphics::IGraphics& mGraphics;
  HWND mHwnd = nullptr;
  int mWidth = 0;
  int mHeight = 0;
  bool mDestroyed = false;
  ECursor mCursor = ECursor::ARROW;
  bool mCursorHidden = false;
  HWND mFocusBefore = nullptr;
  // The buttons pressed in this window and not yet released (MK_LBUTTON, MK_RBUTTON).
  WPARAM mButtonsHeld = 0;
  bool mTrackingLeave = false;
  float mLastX = 0.f;
  float mLastY = 0.f;
  char32_t mHighSurrogate = 0;
};

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  if (msg == WM_NCCREATE)
  {
    auto* window = static_cast<Win32Window*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    window->SetHandle(hwnd);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
  }
  auto* window = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!window) return DefWindowProcW(hwnd, msg, wParam, lParam);
  // No exception may cross the host's message loop.
  try
  {
    return window->Handle(msg, wParam, lParam);
  }
  catch (...)
  {
    return 0;
  }
}
} // namespace

std::unique_ptr<igraphics::IPlatformWindow> CreateNativeWindow(igraphics::IGraphics& graphics, void* pParent)
{
  const auto parent = static_cast<HWND>(pParent);
  if (!parent || !IsWindow(parent)) return nullptr;
  const HINSTANCE module = ThisModule();
  if (!module || !gWindowClass.Acquire()) return nullptr;
  // From here the window owns the class reference.
  auto window = std::make_unique<Win32Window>(graphics);
  const int w = std::max(1, graphics.WindowWidth()), h = std::max(1, graphics.WindowHeight());
  const HWND hwnd =
      CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0, w,
                      h, parent, nullptr, module, window.get());
  if (!hwnd) return nullptr;
  window->StartFrames();
  window->SetSize(w, h);
  return window;
}

} // namespace platform
} // namespace iplug
