// The whole editor through the test host on Windows, driven only through the VST3 interfaces: the view
// opens in a real Win32 window of the host's (under Wine's null graphics driver, which keeps window
// pictures in memory), paints, takes a click on the Bypass pill as window messages and closes cleanly.

#include <memory>
#include <set>
#include <string>

#include "tests/host/BundleFixture.h"
#include "tests/host/EditorViewChecks.h"
#include "tools/host/EditorView.h"

#include <windows.h>

namespace
{
using namespace Steinberg;
using namespace editorview;

constexpr wchar_t kHostClass[] = L"KmBundleHostWindow";
constexpr COLORREF kParentBackground = RGB(0x12, 0x34, 0x56);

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

  HBRUSH background = nullptr;
  HWND parent = nullptr;
};

TEST_F(EditorViewWinTest, OpensPaintsTakesOneBypassEditAndClosesCleanly)
{
  auto instance = NewInstance();
  ASSERT_TRUE(instance);

  ViewRect size;
  ASSERT_NO_FATAL_FAILURE(ReadSizeBeforeOpening(*instance, size));
  CreateParent(size.getWidth(), size.getHeight());

  std::string error;
  auto view = kmhost::EditorView::Open(*instance, reinterpret_cast<uintptr_t>(parent), error);
  ASSERT_TRUE(view) << error;
  const HWND child = PluginWindow();
  ASSERT_NE(child, nullptr);
  const int width = view->Size().getWidth(), height = view->Size().getHeight();

  // Painted: most of the window is the editor's, not the host's background.
  EXPECT_TRUE(view->PumpUntil([&] { return SampledColours(child, width, height) >= kPaintedColours; }))
      << SampledColours(child, width, height) << " colours painted";

  // One click on the Bypass pill, delivered by the host's loop, is exactly one edit of the bypass.
  instance->Handler().Clear();
  // Without a content scale from the host the editor draws at scale 1, its own size.
  ASSERT_EQ(width, size.getWidth());
  PostMessageW(child, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(kBypassX, kBypassY));
  PostMessageW(child, WM_LBUTTONUP, 0, MAKELPARAM(kBypassX, kBypassY));
  ExpectOneBypassEdit(*view, *instance);

  // Closed: the plug-in's window is gone from the host's.
  EXPECT_EQ(view->Close(), kResultOk);
  view.reset();
  EXPECT_FALSE(IsWindow(child));
  EXPECT_EQ(PluginWindow(), nullptr);
}

} // namespace
