// The editor's native window on Windows: an IGraphics in a child window of a top-level window of the
// test's own, driven with real window messages. Under Wine's null graphics driver windows, messages
// and window device contexts work; nothing is shown on a screen.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/framework/EditorTestSupport.h"

// After everything else: the Windows headers' macros (DrawText, MessageBox, ...) clash with names there.
#include <windows.h>

namespace
{
using namespace iplug::igraphics;
using km_test::ProbeControl;
using km_test::TestDelegate;

constexpr wchar_t kHostClass[] = L"KmTestHostWindow";
// The editor's window class, registered while one of its windows exists.
constexpr wchar_t kEditorClass[] = L"IGraphicsWindow";

// Runs the thread's messages for a while, as a host's loop does.
void Pump(int ms = 60)
{
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(ms);
  do
  {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(1);
  } while (GetTickCount64() < end);
}

// Tests running side by side under one Wine server share its desktop, and with it the active window
// and the keyboard focus: each test program takes a desktop of its own before it makes any window.
const bool gOwnDesktop = []
{
  const std::wstring name = L"km-win32-view-" + std::to_wstring(GetCurrentProcessId());
  HDESK desktop = CreateDesktopW(name.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr);
  return desktop && SetThreadDesktop(desktop);
}();

// A thread timer of the host's own, as a DAW runs for its other windows: it counts its ticks.
int gHostTicks = 0;
void CALLBACK CountHostTick(HWND, UINT, UINT_PTR, DWORD)
{
  ++gHostTicks;
}

// 0xRRGGBB from a GDI colour.
unsigned Rgb(COLORREF c)
{
  return (static_cast<unsigned>(GetRValue(c)) << 16) | (static_cast<unsigned>(GetGValue(c)) << 8) |
         GetBValue(c);
}

// Colours drawn by GDI+ may differ by a step or two from those of the other back ends.
::testing::AssertionResult ColourNear(unsigned actual, unsigned expected)
{
  for (int shift : {0, 8, 16})
  {
    const int a = static_cast<int>((actual >> shift) & 0xFF),
              e = static_cast<int>((expected >> shift) & 0xFF);
    if (std::abs(a - e) > 4)
      return ::testing::AssertionFailure() << std::hex << "0x" << actual << " is not near 0x" << expected;
  }
  return ::testing::AssertionSuccess();
}

class Win32ViewTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(gOwnDesktop);
    WNDCLASSEXW hostClass{};
    hostClass.cbSize = sizeof(hostClass);
    hostClass.lpfnWndProc = DefWindowProcW;
    hostClass.hInstance = GetModuleHandleW(nullptr);
    hostClass.lpszClassName = kHostClass;
    RegisterClassExW(&hostClass); // already there from an earlier test: fine
    host = CreateWindowExW(0, kHostClass, L"Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                           400, 300, nullptr, nullptr, hostClass.hInstance, nullptr);
    ASSERT_NE(host, nullptr);
    // The real pointer stays far away, so the system sends no moves of its own to the editor.
    SetCursorPos(5000, 5000);
    SetFocus(host);
    dlg.layout = [this](IGraphics& g)
    {
      g.SetClock([this] { return now; });
      g.AttachPanelBackground(IColor(255, 10, 10, 10));
      a = Attach(g, IRECT(10, 10, 60, 40), "a", 1, IColor(255, 200, 0, 0));
      b = Attach(g, IRECT(70, 10, 120, 40), "b", 0, IColor(255, 0, 200, 0));
      c = Attach(g, IRECT(130, 10, 180, 40), "c", 3, IColor(255, 0, 0, 200));
      entry = Attach(g, IRECT(10, 60, 60, 90), "entry", -1, IColor(255, 200, 200, 0));
      entry->onDown = [this, &g] { g.CreateTextEntry(*entry, IText(), IRECT(70, 60, 190, 90), "x", -1); };
      menuButton = Attach(g, IRECT(130, 60, 180, 90), "menu", -1, IColor(255, 0, 200, 200));
      menuButton->onDown = [this, &g] { g.CreatePopupMenu(*menuButton, menu, menuButton->GetRECT()); };
    };
    menu.AddItem("First");
    menu.AddItem("Second");
  }

  void TearDown() override
  {
    dlg.CloseWindow();
    if (IsWindow(host)) DestroyWindow(host);
    Pump(10);
  }

  ProbeControl* Attach(IGraphics& g, const IRECT& r, const char* name, int paramIdx, IColor colour)
  {
    return static_cast<ProbeControl*>(g.AttachControl(new ProbeControl(r, name, log, paramIdx, colour)));
  }

  // Opens the editor in the host's window and lets its frame loop run.
  void Open()
  {
    child = static_cast<HWND>(dlg.OpenWindow(host));
    ASSERT_NE(child, nullptr);
    Pump();
  }

  unsigned PixelAt(int x, int y) const
  {
    HDC dc = GetDC(child);
    const COLORREF colour = GetPixel(dc, x, y);
    ReleaseDC(child, dc);
    return Rgb(colour);
  }

  void Send(UINT msg, WPARAM wParam, int x, int y) { SendMessageW(child, msg, wParam, MAKELPARAM(x, y)); }
  void Click(int x, int y)
  {
    Send(WM_LBUTTONDOWN, MK_LBUTTON, x, y);
    Send(WM_LBUTTONUP, 0, x, y);
  }
  // A key as a host's loop delivers it: WM_KEYDOWN, and the WM_CHAR that TranslateMessage makes.
  void PostKey(WPARAM key)
  {
    PostMessageW(GetFocus(), WM_KEYDOWN, key, 1);
    Pump(10);
  }
  // Holds Control (as the keyboard state this thread sees) while f runs.
  template <typename F>
  void WithControl(F f)
  {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    f();
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
  }
  // The item's centre in window pixels, while the menu is open.
  POINT MenuItemCentre(int item) const
  {
    const IRECT r = dlg.GetUI()->GetPopupItemRect(0, item);
    return POINT{static_cast<LONG>(r.MW()), static_cast<LONG>(r.MH())};
  }

  TestDelegate dlg;
  HWND host = nullptr;
  HWND child = nullptr;
  double now = 100.0;
  std::vector<std::string> log;
  ProbeControl* a = nullptr;
  ProbeControl* b = nullptr;
  ProbeControl* c = nullptr;
  ProbeControl* entry = nullptr;
  ProbeControl* menuButton = nullptr;
  IPopupMenu menu;
};

TEST_F(Win32ViewTest, OpensAChildWindowOfTheHostAndShowsTheEditor)
{
  Open();
  EXPECT_EQ(GetParent(child), host);
  EXPECT_NE(GetWindowLongPtrW(child, GWL_STYLE) & WS_CHILD, 0);
  RECT client{};
  GetClientRect(child, &client);
  EXPECT_EQ(client.right, 200);
  EXPECT_EQ(client.bottom, 100);
  // The frame loop painted without being asked: the controls and the panel, top row first.
  EXPECT_TRUE(ColourNear(PixelAt(30, 20), 0xC80000));
  EXPECT_TRUE(ColourNear(PixelAt(100, 30), 0x00C800));
  EXPECT_TRUE(ColourNear(PixelAt(100, 95), 0x0A0A0A));

  // A window capture (WM_PRINTCLIENT) gets the same picture.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = 200;
  info.bmiHeader.biHeight = -100;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC memory = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  SendMessageW(child, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
  EXPECT_TRUE(ColourNear(Rgb(GetPixel(memory, 150, 20)), 0x0000C8));
  EXPECT_TRUE(ColourNear(Rgb(GetPixel(memory, 35, 75)), 0xC8C800));
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
}

TEST_F(Win32ViewTest, PointerMessagesReachTheControls)
{
  Open();
  // Hover and leave.
  dlg.GetUI()->EnableMouseOver(true);
  Send(WM_MOUSEMOVE, 0, 30, 20);
  SendMessageW(child, WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"a over", "a out"}));
  dlg.GetUI()->EnableMouseOver(false);
  log.clear();

  // A click: one edit of the control's parameter, and the pointer is free again.
  Click(30, 20);
  EXPECT_EQ(log, (std::vector<std::string>{"a down", "a up"}));
  EXPECT_EQ(dlg.events, (std::vector<std::string>{"begin 1", "end 1"}));
  EXPECT_EQ(GetCapture(), nullptr);
  now += 1.0;
  log.clear();

  // A drag keeps the pointer while it leaves the window, to the release.
  Send(WM_LBUTTONDOWN, MK_LBUTTON, 90, 20);
  EXPECT_EQ(GetCapture(), child);
  Send(WM_MOUSEMOVE, MK_LBUTTON, 100, 30);
  Send(WM_MOUSEMOVE, MK_LBUTTON, 250, -20);
  Send(WM_LBUTTONUP, 0, 250, -20);
  EXPECT_EQ(log, (std::vector<std::string>{"b down", "b drag", "b drag", "b up"}));
  EXPECT_FLOAT_EQ(b->dragSum[0], 160.f);
  EXPECT_FLOAT_EQ(b->dragSum[1], -40.f);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_TRUE(dlg.EditsBalanced());
  now += 1.0;
  log.clear();

  // The second press of a double click comes as WM_LBUTTONDBLCLK (the class asks for it).
  Click(30, 20);
  Send(WM_LBUTTONDBLCLK, MK_LBUTTON, 30, 20);
  Send(WM_LBUTTONUP, 0, 30, 20);
  EXPECT_EQ(log, (std::vector<std::string>{"a down", "a up", "a dbl", "a up"}));
  now += 1.0;
  log.clear();

  // The wheel's position is on the screen; one notch is one step.
  POINT onC{150, 20};
  ClientToScreen(child, &onC);
  const double before = c->GetValue();
  SendMessageW(child, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(onC.x, onC.y));
  EXPECT_EQ(log, (std::vector<std::string>{"c wheel"}));
  EXPECT_NEAR(c->GetValue(), before + 0.1, 1e-9);
  log.clear();

  // Another window taking the pointer during a press ends the press: no edit stays open.
  Send(WM_LBUTTONDOWN, MK_LBUTTON, 30, 20);
  SetCapture(host);
  EXPECT_EQ(log, (std::vector<std::string>{"a down", "a up"}));
  EXPECT_TRUE(dlg.EditsBalanced());
  ReleaseCapture();
}

TEST_F(Win32ViewTest, TextEntryTakesTheKeyboardAndGivesItBack)
{
  Open();
  ASSERT_EQ(GetFocus(), host);
  Click(30, 75);
  ASSERT_STREQ(dlg.GetUI()->GetTextEntryText(), "x");
  EXPECT_EQ(GetFocus(), child);

  // Control+A selects everything; the typed text replaces it. A character beyond the first plane
  // comes as two UTF-16 units; Backspace's own WM_CHAR does not delete twice.
  WithControl([&] { SendMessageW(child, WM_KEYDOWN, 'A', 1); });
  PostKey('4');
  PostKey('2');
  SendMessageW(child, WM_CHAR, 0xD83D, 1);
  SendMessageW(child, WM_CHAR, 0xDE00, 1);
  SendMessageW(child, WM_CHAR, L'\u00E9', 1);
  PostKey('5');
  PostKey(VK_BACK);
  EXPECT_STREQ(dlg.GetUI()->GetTextEntryText(), "42\xF0\x9F\x98\x80\xC3\xA9");
  PostKey(VK_RETURN);
  EXPECT_EQ(entry->completions, (std::vector<std::string>{"42\xF0\x9F\x98\x80\xC3\xA9"}));
  // The host has the keyboard again.
  EXPECT_EQ(GetFocus(), host);
}

TEST_F(Win32ViewTest, ResizeSizesTheWindowAndRescalesThePicture)
{
  Open();
  dlg.GetUI()->Resize(200, 100, 1.5f);
  RECT client{};
  GetClientRect(child, &client);
  EXPECT_EQ(client.right, 300);
  EXPECT_EQ(client.bottom, 150);
  Pump();
  EXPECT_TRUE(ColourNear(PixelAt(250, 45), 0x0000C8)); // c, at 195..270 by 15..60
  EXPECT_TRUE(ColourNear(PixelAt(285, 140), 0x0A0A0A));
  Click(250, 45);
  EXPECT_EQ(log, (std::vector<std::string>{"c down", "c up"}));
}

TEST_F(Win32ViewTest, CursorShapesFollowTheEditor)
{
  Open();
  const auto setCursor = [&]
  {
    return SendMessageW(child, WM_SETCURSOR, reinterpret_cast<WPARAM>(child),
                        MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  };
  dlg.GetUI()->SetMouseCursor(ECursor::HAND);
  EXPECT_EQ(setCursor(), TRUE);
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_HAND));
  dlg.GetUI()->SetMouseCursor(ECursor::SIZENWSE);
  setCursor();
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_SIZENWSE));
  dlg.GetUI()->HideMouseCursor(true);
  setCursor();
  EXPECT_EQ(GetCursor(), nullptr);
}

TEST_F(Win32ViewTest, PopupLeavesTheHostsLoopRunningUntilTheUserChooses)
{
  Open();
  Click(150, 75);
  ASSERT_TRUE(dlg.GetUI()->IsModalOpen());
  EXPECT_EQ(GetFocus(), child); // the menu takes the keyboard
  // The menu waits for the user; the host's loop and its timers go on meanwhile.
  gHostTicks = 0;
  const UINT_PTR hostTimer = SetTimer(nullptr, 0, 20, CountHostTick);
  Pump(200);
  KillTimer(nullptr, hostTimer);
  EXPECT_GE(gHostTicks, 2);
  EXPECT_TRUE(menuButton->selections.empty());

  // Answered by a click the host's loop delivers.
  const POINT item = MenuItemCentre(1);
  PostMessageW(child, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(item.x, item.y));
  PostMessageW(child, WM_LBUTTONUP, 0, MAKELPARAM(item.x, item.y));
  Pump();
  EXPECT_EQ(menuButton->selections, (std::vector<int>{1}));
  EXPECT_FALSE(dlg.GetUI()->IsModalOpen());
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(GetFocus(), host);

  // Escape, pressed while the menu has the keyboard, reaches the menu and not the host.
  now += 1.0;
  Click(150, 75);
  PostKey(VK_ESCAPE);
  EXPECT_EQ(menuButton->selections, (std::vector<int>{1, -1}));
  EXPECT_EQ(GetFocus(), host);
}

TEST_F(Win32ViewTest, ClosingDuringADragOrAnEntryLeavesNothingBehind)
{
  Open();
  Send(WM_LBUTTONDOWN, MK_LBUTTON, 90, 20);
  Send(WM_MOUSEMOVE, MK_LBUTTON, 100, 30);
  dlg.CloseWindow();
  EXPECT_FALSE(IsWindow(child));
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_TRUE(dlg.EditsBalanced());
  Pump();

  Open();
  Click(30, 75);
  ASSERT_EQ(GetFocus(), child);
  dlg.CloseWindow();
  EXPECT_FALSE(IsWindow(child));
  EXPECT_EQ(GetFocus(), host);
  EXPECT_TRUE(entry->completions.empty());

  // Two editors at once share the class; it goes with the last of their windows.
  Open();
  TestDelegate other;
  HWND second = static_cast<HWND>(other.OpenWindow(host));
  ASSERT_NE(second, nullptr);
  dlg.CloseWindow();
  WNDCLASSEXW info{};
  info.cbSize = sizeof(info);
  EXPECT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), kEditorClass, &info));
  Pump();
  EXPECT_TRUE(IsWindow(second));
  other.CloseWindow();
  EXPECT_FALSE(GetClassInfoExW(GetModuleHandleW(nullptr), kEditorClass, &info));
}

TEST_F(Win32ViewTest, SurvivesClosingInsideAHandlerAndTheHostDestroyingItsWindow)
{
  // The editor closes inside its own window's message.
  Open();
  a->onDown = [&] { dlg.CloseWindow(); };
  Send(WM_LBUTTONDOWN, MK_LBUTTON, 30, 20);
  EXPECT_FALSE(IsWindow(child));
  EXPECT_EQ(dlg.GetUI(), nullptr);
  EXPECT_EQ(GetCapture(), nullptr);
  Pump();

  // The host destroys its window while a menu is open: the editor closes later, and the menu's
  // control is never called.
  Open();
  Send(WM_LBUTTONDOWN, MK_LBUTTON, 150, 75);
  ASSERT_TRUE(dlg.GetUI()->IsModalOpen());
  DestroyWindow(host);
  EXPECT_FALSE(IsWindow(child));
  Pump();
  EXPECT_TRUE(menuButton->selections.empty());
  dlg.CloseWindow();
}

} // namespace
