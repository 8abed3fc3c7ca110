// The idle tick on Windows: a timer of a message-only window, so that the tick arrives through the
// message queue of the thread that started it (the host's user-interface thread).

#include <windows.h>

#include <mutex>
#include <stdexcept>

#include "framework/iplug/Timer.h"

namespace iplug
{
namespace
{

constexpr wchar_t kClassName[] = L"iplugMessageQueueTimer";
constexpr UINT_PTR kTimerId = 1;
constexpr UINT kStopMessage = WM_APP + 1;

// The window class is this module's: registered with the first window and unregistered with the last,
// so that nothing of it outlives the module when the host unloads it.
std::mutex gClassMutex;
int gWindowCount = 0;

HINSTANCE ThisModule()
{
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ThisModule), &module);
  return module;
}

LRESULT CALLBACK TimerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
  if (message == WM_TIMER && wParam == kTimerId)
  {
    // Nothing may unwind through the system's frames.
    try
    {
      if (auto* callback = reinterpret_cast<std::function<void()>*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
        (*callback)();
    }
    catch (...)
    {
    }
    return 0;
  }
  if (message == kStopMessage)
  {
    DestroyWindow(window); // its timer goes with it
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

MessageQueueTimer::MessageQueueTimer(std::function<void()> callback, int periodMs)
    : mCallback(std::move(callback))
{
  const HINSTANCE module = ThisModule();
  std::lock_guard<std::mutex> lock(gClassMutex);
  if (gWindowCount == 0)
  {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = TimerWindowProc;
    windowClass.hInstance = module;
    windowClass.lpszClassName = kClassName;
    if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
      throw std::runtime_error("no window class for the idle timer");
  }
  HWND window = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module, nullptr);
  if (window)
  {
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&mCallback));
    if (SetTimer(window, kTimerId, static_cast<UINT>(periodMs > 0 ? periodMs : 1), nullptr) == 0)
    {
      DestroyWindow(window);
      window = nullptr;
    }
  }
  if (!window)
  {
    if (gWindowCount == 0) UnregisterClassW(kClassName, module);
    throw std::runtime_error("no timer window for the idle timer");
  }
  ++gWindowCount;
  mWindow = window;
}

MessageQueueTimer::~MessageQueueTimer()
{
  Stop();
}

void MessageQueueTimer::Stop()
{
  HWND window = static_cast<HWND>(mWindow.exchange(nullptr, std::memory_order_acq_rel));
  if (!window) return;
  SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  // Handled by the owning thread between two messages, so no callback is running once it returns.
  SendMessageW(window, kStopMessage, 0, 0);
  std::lock_guard<std::mutex> lock(gClassMutex);
  if (--gWindowCount == 0) UnregisterClassW(kClassName, ThisModule());
}

} // namespace iplug
