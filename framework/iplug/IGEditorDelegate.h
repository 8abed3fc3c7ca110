#pragma once
// An editor delegate whose editor is drawn by the framework's graphics layer (IGraphics). The
// plug-in installs two hooks: one that creates the graphics context and one that lays out the
// controls. User-interface thread.

#include <functional>

#include "framework/iplug/IEditorDelegate.h"

namespace iplug
{
namespace igraphics
{
class IGraphics;
}

class IGEditorDelegate : public IEditorDelegate
{
public:
  using MakeGraphicsFunc = std::function<igraphics::IGraphics*()>;
  using LayoutFunc = std::function<void(igraphics::IGraphics* pGraphics)>;

  explicit IGEditorDelegate(int nParams);
  ~IGEditorDelegate() override;

  // Creates the graphics (mMakeGraphicsFunc), opens its native window in the parent, lays the
  // controls out (mLayoutFunc) and returns the window's handle; null when any step fails.
  void* OpenWindow(void* pParent) override;
  // The same without a window, for tests: the editor draws into its back buffer only and its
  // dialogs are answered through igraphics::HeadlessPlatform. Returns the graphics, or null.
  igraphics::IGraphics* OpenHeadlessWindow(float screenScale = 1.f);
  // The platform window scale (the host's content scale) for the open editor and the next one.
  void SetContentScale(float screenScale);
  // Ends any gesture (closing its host edits), text entry, popup or message box, then deletes the
  // graphics and its controls.
  void CloseWindow() override;

  // Delegate to editor; nothing happens while the editor is closed or no control has the tag.
  void SendControlValueFromDelegate(int ctrlTag, double normalizedValue) override;
  void SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize = 0,
                                  const void* pData = nullptr) override;
  // Shows the value on every control bound to the parameter (never sent back to the host).
  void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized) override;

  igraphics::IGraphics* GetUI() const { return mGraphics; }

  // The open editor's graphics, owned here; null while the editor is closed.
  igraphics::IGraphics* mGraphics = nullptr;
  MakeGraphicsFunc mMakeGraphicsFunc;
  LayoutFunc mLayoutFunc;

private:
  float mContentScale = 1.f;

  // Creates the graphics and lets attach() give it a platform window; then the layout.
  igraphics::IGraphics* Open(const std::function<bool(igraphics::IGraphics&)>& attach);
};

} // namespace iplug
