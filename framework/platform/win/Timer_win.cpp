// The idle tick on Windows: a timer of a message-only window, so that the tick arrives through the
// message queue of the thread that started it (the host's user-interface thread).

#include <windows.h>

#include <stdexcept>

#include "framework/iplug/Timer.h"
#include "framework/platform/win/WindowClass_win.h"

namespace iplug
{
namespace
{

constexpr UINT_PTR kTimerId = 1;
constexpr UINT kStopMessage = WM_APP + 1;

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

platform::ModuleWindowClass gTimerClass(L"iplugMessageQueueTimer", TimerWindowProc);

} // namespace

MessageQueueTimer::MessageQueueTimer(std::function<void()> callback, int periodMs)
    : mCallback(std::move(callback))
{
  if (!gTimerClass.Acquire()) throw std::runtime_error("no window class for the idle timer");
  HWND window = CreateWindowExW(0, gTimerClass.Name(), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                platform::ThisModule(), nullptr);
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
    gTimerClass.Release();
    throw std::runtime_error("no timer window for the idle timer");
  }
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
  gTimerClass.Release();
}

} // namespace iplug
