// The whole editor through the test host on Windows, driven only through the VST3 interfaces: the view
// opens in a real Win32 window of the host's (under Wine's null graphics driver, which keeps window
// pictures in memory), paints, takes a click on the Bypass pill as window messages and closes cleanly;
// its menus and message boxes leave the host's message loop running.

#include <memory>
#include <set>
#include <string>

#include "tests/host/BundleFixture.h"
#include "tests/host/EditorViewChecks.h"
#include "tests/support/UserDataFolder.h"
#include "tools/host/EditorView.h"
#include "tools/host/MessagePump.h"

#include <windows.h>

namespace
{
using namespace Steinberg;
using namespace editorview;

constexpr wchar_t kHostClass[] = L"KmBundleHostWindow";
constexpr COLORREF kParentBackground = RGB(0x12, 0x34, 0x56);

// Ticks of a timer of the host's own on this thread, as a DAW runs for its other windows.
int gHostTicks = 0;
void CALLBACK CountHostTick(HWND, UINT, UINT_PTR, DWORD)
{
  ++gHostTicks;
}

// The view's window inside the host's, stepped by the host's message loop.
class Win32HostWindow : public HostWindow
{
public:
  Win32HostWindow(HWND window, std::unique_ptr<kmhost::EditorView> view, kmhost::Host& host)
      : mWindow(window), mView(std::move(view)), mHost(host),
        mTimer(SetTimer(nullptr, 0, kmhost::kIdlePeriodMs, CountHostTick))
  {
    gHostTicks = 0;
  }
  ~Win32HostWindow() override { KillTimer(nullptr, mTimer); }

  void Click(int x, int y) override
  {
    PostMessageW(mWindow, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    PostMessageW(mWindow, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }
  void Type(const std::string& lowerCaseLetters) override
  {
    for (char c : lowerCaseLetters)
      PostMessageW(mWindow, WM_CHAR, static_cast<WPARAM>(c), 1);
  }
  void PressEnter() override { PostMessageW(mWindow, WM_KEYDOWN, VK_RETURN, 1); }
  unsigned PixelAt(int x, int y) override
  {
    HDC dc = GetDC(mWindow);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(mWindow, dc);
    return (static_cast<unsigned>(GetRValue(c)) << 16) | (static_cast<unsigned>(GetGValue(c)) << 8) |
           GetBValue(c);
  }
  void Turn() override { mHost.Idle(1); }
  int HostTimerTicks() const override { return gHostTicks; }

private:
  HWND mWindow;
  std::unique_ptr<kmhost::EditorView> mView;
  kmhost::Host& mHost;
  UINT_PTR mTimer;
};

class EditorViewWinTest : public BundleTest
{
protected:
  void SetUp() override
  {
    BundleTest::SetUp();
    background = CreateSolidBrush(kParentBackground);
    WNDCLASSEXW hostClass{};
    hostClass.cbSize = sizeof(hostClass);
    hostClass.lpfnWndProc = DefWindowProcW;
    hostClass.hInstance = GetModuleHandleW(nullptr);
    hostClass.hbrBackground = background;
    hostClass.lpszClassName = kHostClass;
    ASSERT_TRUE(RegisterClassExW(&hostClass));
    // The real pointer stays far away, so the system sends no moves of its own to the editor.
    SetCursorPos(5000, 5000);
  }
  void TearDown() override
  {
    if (parent) DestroyWindow(parent);
    UnregisterClassW(kHostClass, GetModuleHandleW(nullptr));
    DeleteObject(background);
  }

  // The host's window, its inside sized to the view as a DAW does before attaching.
  void CreateParent(int width, int height)
  {
    parent = CreateWindowExW(0, kHostClass, L"Host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, width,
                             height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(parent, nullptr);
  }

  // The plug-in's own window inside ours: the only child.
  HWND PluginWindow() const
  {
    HWND child = GetWindow(parent, GW_CHILD);
    return child && !GetWindow(child, GW_HWNDNEXT) ? child : nullptr;
  }

  // How many distinct colours a grid of samples of window shows; the host's background counts none.
  int SampledColours(HWND window, int width, int height) const
  {
    HDC dc = GetDC(window);
    std::set<COLORREF> colours;
    for (int y = 0; y < height; y += 4)
      for (int x = 0; x < width; x += 4)
        colours.insert(GetPixel(dc, x, y));
    ReleaseDC(window, dc);
    colours.erase(kParentBackground);
    colours.erase(CLR_INVALID);
    return static_cast<int>(colours.size());
  }

  std::unique_ptr<kmhost::EditorView> OpenPainted(kmhost::Instance& instance)
  {
    return editorview::OpenPainted(
        instance, sizeBeforeOpening,
        [this](int width, int height)
        {
          CreateParent(width, height);
          return reinterpret_cast<uintptr_t>(parent);
        },
        [this](int width, int height) { return SampledColours(PluginWindow(), width, height); });
  }

  HBRUSH background = nullptr;
  HWND parent = nullptr;
  ViewRect sizeBeforeOpening;
};

TEST_F(EditorViewWinTest, OpensPaintsTakesOneBypassEditAndClosesCleanly)
{
  auto instance = NewInstance();
  ASSERT_TRUE(instance);

  auto view = OpenPainted(*instance);
  ASSERT_TRUE(view);
  const HWND child = PluginWindow();
  ASSERT_NE(child, nullptr);

  // One click on the Bypass pill, delivered by the host's loop, is exactly one edit of the bypass.
  instance->Handler().Clear();
  // Without a content scale from the host the editor draws at scale 1, its own size.
  ASSERT_EQ(view->Size().getWidth(), sizeBeforeOpening.getWidth());
  PostMessageW(child, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(kBypassX, kBypassY));
  PostMessageW(child, WM_LBUTTONUP, 0, MAKELPARAM(kBypassX, kBypassY));
  ExpectOneBypassEdit(*view, *instance);

  // Closed: the plug-in's window is gone from the host's.
  EXPECT_EQ(view->Close(), kResultOk);
  view.reset();
  EXPECT_FALSE(IsWindow(child));
  EXPECT_EQ(PluginWindow(), nullptr);
}

TEST_F(EditorViewWinTest, MenusAndMessageBoxesLeaveTheHostsLoopRunning)
{
  testsupport::UserDataFolder folder;
  ExpectDialogsLeaveTheHostsLoopRunning(*host, folder.Path(),
                                        [&](kmhost::Instance& mixer) -> std::unique_ptr<HostWindow>
                                        {
                                          auto view = OpenPainted(mixer);
                                          if (!view) return nullptr;
                                          return std::make_unique<Win32HostWindow>(PluginWindow(),
                                                                                   std::move(view), *host);
                                        });
}

} // namespace
