#pragma once
// The plug-in's editor view as a DAW shows it on Linux: created by the controller, given an IPlugFrame
// that offers the host's run loop, attached to a window of the host's (an X11 window id) and stepped
// by running that loop on the calling thread. The host itself needs no X11: the window is only an id.

#include <cstdint>
#include <memory>
#include <string>

#include "pluginterfaces/gui/iplugview.h"
#include "tools/host/RunLoop.h"

namespace kmhost
{

class Instance;

class EditorView
{
public:
  // Creates the "editor" view of instance, hands it a frame and attaches it to the X11 window parent.
  // Null with a reason in error when the instance has no controller or view, the host context offers
  // no run loop, or the view refuses the window.
  static std::unique_ptr<EditorView> Open(Instance& instance, uintptr_t parent, std::string& error);
  // Removes the view if it is still attached, takes its frame away and releases it.
  ~EditorView();
  EditorView(const EditorView&) = delete;
  EditorView& operator=(const EditorView&) = delete;

  Steinberg::ViewRect Size() const;
  // One turn of the host's user-interface loop: the handlers of readable descriptors, then every timer.
  void Pump();
  // removed(), once; returns its result.
  Steinberg::tresult Close();

private:
  EditorView(Steinberg::IPtr<Steinberg::IPlugView> view, Steinberg::IPtr<RunLoop> loop);

  Steinberg::IPtr<RunLoop> runLoop;
  Steinberg::IPtr<Steinberg::IPlugFrame> frame;
  Steinberg::IPtr<Steinberg::IPlugView> view;
  bool attached = false;
};

} // namespace kmhost
