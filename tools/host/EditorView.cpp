/*
 * Opens the editor on Linux by checking in turn for a controller, a run loop, a view and X11
 * embedding, then setting the frame and attaching. Any failure returns null with a reason, and an
 * editor destroyed after a failed setFrame or attach removes nothing, because it is not attached,
 * and only clears the frame. The frame and the editor share one run loop, and Pump runs that
 * loop's ready handlers and then its timers.
 */
#include "tools/host/EditorView.h"

#include "tools/host/HostObject.h"
#include "tools/host/Instance.h"

using namespace Steinberg;

namespace kmhost
{

namespace
{

// Answers the view's resize requests (by granting them) and its query for the run loop.
class PlugFrame : public HostObject<IPlugFrame>
{
public:
  explicit PlugFrame(IPtr<RunLoop> loop) : runLoop(std::move(loop)) {}

  tresult PLUGIN_API queryInterface(const TUID requested, void** obj) override
  {
    CheckCallingThread("PlugFrame::queryInterface");
    if (obj && runLoop && FUnknownPrivate::iidEqual(requested, Linux::IRunLoop::iid.toTUID()))
    {
      // The caller gets one counted reference, so addRef comes before the raw pointer is handed
      // out.
      runLoop->addRef();
      *obj = static_cast<Linux::IRunLoop*>(runLoop.get());
      return kResultOk;
    }
    return AnswerInterface(requested, obj);
  }

  tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* newSize) override
  {
    CheckCallingThread("PlugFrame::resizeView");
    if (!view || !newSize) return kInvalidArgument;
    // A host grants the size by resizing its window and telling the view.
    return view->onSize(newSize) == kResultOk ? kResultTrue : kResultFalse;
  }

private:
  IPtr<RunLoop> runLoop;
};

} // namespace

std::unique_ptr<EditorView> EditorView::Open(Instance& instance, uintptr_t parent, std::string& error)
{
  // The plug-in's calls back into host objects during Open come at a nonzero depth and so are not
  // recorded.
  const HostCall call;
  if (!instance.Controller())
  {
    error = "the plug-in has no edit controller";
    return nullptr;
  }
  IPtr<RunLoop> loop(instance.Context().Loop());
  if (!loop)
  {
    error = "the host has no run loop";
    return nullptr;
  }
  // owned() adopts the reference createView returns instead of adding another.
  IPtr<IPlugView> view = owned(instance.Controller()->createView(Vst::ViewType::kEditor));
  if (!view)
  {
    error = "createView(\"editor\") returned null";
    return nullptr;
  }
  if (view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) != kResultTrue)
  {
    error = "the view does not support X11EmbedWindowID";
    return nullptr;
  }
  // The constructor is private, so the editor is built with new rather than make_unique.
  std::unique_ptr<EditorView> editor(new EditorView(std::move(view), std::move(loop)));
  if (editor->view->setFrame(editor->frame) != kResultOk)
  {
    error = "setFrame failed";
    return nullptr;
  }
  const tresult result =
      editor->view->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID);
  if (result != kResultOk)
  {
    error = "attached failed with " + std::to_string(result);
    return nullptr;
  }
  editor->attached = true;
  return editor;
}

EditorView::EditorView(IPtr<IPlugView> plugView, IPtr<RunLoop> loop)
    : runLoop(std::move(loop)), frame(MakeHostObject<PlugFrame>(runLoop)), view(std::move(plugView))
{
}

void EditorView::Pump()
{
  runLoop->RunReadyEventHandlers();
  runLoop->RunTimers();
}

} // namespace kmhost
