#include <windows.h>

#include <chrono>
#include <set>
#include <thread>
#include <utility>

#include "tools/host/MessagePump.h"

namespace kmhost
{

int PumpMessagesForOnePeriod(int periodMs)
{
  // The margin covers the system's timer resolution under Wine.
  std::this_thread::sleep_for(std::chrono::milliseconds(periodMs + 5));
  // A callback slower than the period could make its timer due again within this pass.
  std::set<std::pair<HWND, UINT_PTR>> fired;
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
  {
    if (message.message == WM_TIMER && !fired.insert({message.hwnd, message.wParam}).second) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(fired.size());
}

} // namespace kmhost
