#pragma once
// Window classes of this module. A class is registered while any window of it exists, so that a module
// the host unloads leaves no class behind that points into it.

#include <windows.h>

#include <mutex>

namespace iplug
{
namespace platform
{

// The module that holds this code (the plug-in's DLL, not the host's program): window classes belong
// to it.
inline HINSTANCE ThisModule()
{
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ThisModule), &module);
  return module;
}

class ModuleWindowClass
{
public:
  ModuleWindowClass(const wchar_t* name, WNDPROC windowProc, UINT style = 0)
      : mName(name), mWindowProc(windowProc), mStyle(style)
  {
  }

  const wchar_t* Name() const { return mName; }

  // Before a window of the class is made: registers the class with the first. False when the system
  // refuses (then there is nothing to release).
  bool Acquire()
  {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mWindows == 0)
    {
      WNDCLASSEXW windowClass{};
      windowClass.cbSize = sizeof(windowClass);
      windowClass.style = mStyle;
      windowClass.lpfnWndProc = mWindowProc;
      windowClass.hInstance = ThisModule();
      windowClass.lpszClassName = mName;
      if (!RegisterClassExW(&windowClass)) return false;
    }
    ++mWindows;
    return true;
  }

  // Once the window is gone, or was never made: unregisters the class with the last.
  void Release()
  {
    std::lock_guard<std::mutex> lock(mMutex);
    if (--mWindows == 0) UnregisterClassW(mName, ThisModule());
  }

private:
  const wchar_t* mName;
  WNDPROC mWindowProc;
  UINT mStyle;
  std::mutex mMutex;
  int mWindows = 0;
};

} // namespace platform
} // namespace iplug
