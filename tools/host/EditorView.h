#pragma once
// The plug-in's editor view as a DAW shows it: created by the controller, given an IPlugFrame,
// attached to a window of the host's and stepped on the calling thread. On Linux the frame offers the
// host's run loop, the window is an X11 window id (the host itself needs no X11) and a step runs that
// loop; on Windows the window is an HWND and a step runs the thread's waiting window messages
// (EditorView_win.cpp).

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "pluginterfaces/gui/iplugview.h"
#include "tools/host/CallingThread.h"
#if !defined(_WIN32)
#include "tools/host/RunLoop.h"
#endif

namespace kmhost
{

class Instance;

class EditorView
{
public:
  // Creates the "editor" view of instance, hands it a frame and attaches it to the window parent.
  // Null with a reason in error when the instance has no controller or view, the host has no run loop
  // for the frame to offer (Linux), or the view refuses the window.
  static std::unique_ptr<EditorView> Open(Instance& instance, uintptr_t parent, std::string& error);
  // Removes the view if it is still attached, takes its frame away and releases it.
  ~EditorView()
  {
    const HostCall call;
    Close();
    view->setFrame(nullptr);
  }
  EditorView(const EditorView&) = delete;
  EditorView& operator=(const EditorView&) = delete;

  Steinberg::ViewRect Size() const
  {
    const HostCall call;
    Steinberg::ViewRect size;
    view->getSize(&size);
    return size;
  }
  // One turn of the host's user-interface loop: on Linux the handlers of readable descriptors, then
  // every timer; on Windows the window messages waiting (timers included).
  void Pump();
  // Turns of the loop until done() or about five seconds have passed; false then.
  template <typename Done>
  bool PumpUntil(Done done)
  {
    for (int i = 0; i < 500; ++i)
    {
      Pump();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // removed(), once; returns its result.
  Steinberg::tresult Close()
  {
    if (!attached) return Steinberg::kResultFalse;
    attached = false;
    const HostCall call;
    return view->removed();
  }

private:
#if defined(_WIN32)
  explicit EditorView(Steinberg::IPtr<Steinberg::IPlugView> view);
#else
  EditorView(Steinberg::IPtr<Steinberg::IPlugView> view, Steinberg::IPtr<RunLoop> loop);

  Steinberg::IPtr<RunLoop> runLoop;
#endif
  Steinberg::IPtr<Steinberg::IPlugFrame> frame;
  Steinberg::IPtr<Steinberg::IPlugView> view;
  bool attached = false;
};

} // namespace kmhost
