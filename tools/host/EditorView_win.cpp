// The editor view on Windows: the plug-in's view in a window of the host's (an HWND), stepped by
// running the thread's window messages, as a DAW's message loop does.

#include "tools/host/EditorView.h"

#include "tools/host/HostObject.h"
#include "tools/host/Instance.h"

#include <windows.h>

using namespace Steinberg;

namespace kmhost
{

namespace
{

// Answers the view's resize requests by granting them, as a host that resizes its window.
class PlugFrame : public HostObject<IPlugFrame>
{
public:
  tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* newSize) override
  {
    CheckCallingThread("PlugFrame::resizeView");
    if (!view || !newSize) return kInvalidArgument;
    return view->onSize(newSize) == kResultOk ? kResultTrue : kResultFalse;
  }
};

} // namespace

std::unique_ptr<EditorView> EditorView::Open(Instance& instance, uintptr_t parent, std::string& error)
{
  const HostCall call;
  if (!instance.Controller())
  {
    error = "the plug-in has no edit controller";
    return nullptr;
  }
  IPtr<IPlugView> view = owned(instance.Controller()->createView(Vst::ViewType::kEditor));
  if (!view)
  {
    error = "createView(\"editor\") returned null";
    return nullptr;
  }
  if (view->isPlatformTypeSupported(kPlatformTypeHWND) != kResultTrue)
  {
    error = "the view does not support HWND";
    return nullptr;
  }
  std::unique_ptr<EditorView> editor(new EditorView(std::move(view)));
  if (editor->view->setFrame(editor->frame) != kResultOk)
  {
    error = "setFrame failed";
    return nullptr;
  }
  const tresult result = editor->view->attached(reinterpret_cast<void*>(parent), kPlatformTypeHWND);
  if (result != kResultOk)
  {
    error = "attached failed with " + std::to_string(result);
    return nullptr;
  }
  editor->attached = true;
  return editor;
}

EditorView::EditorView(IPtr<IPlugView> plugView)
    : frame(MakeHostObject<PlugFrame>()), view(std::move(plugView))
{
}

void EditorView::Pump()
{
  const HostCall dispatch;
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
  {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

} // namespace kmhost
