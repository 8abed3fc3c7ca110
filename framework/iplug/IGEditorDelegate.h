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

  void* OpenWindow(void* pParent) override;
  void CloseWindow() override;

  void SendControlValueFromDelegate(int ctrlTag, double normalizedValue) override;
  void SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize = 0,
                                  const void* pData = nullptr) override;
  void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized) override;

  igraphics::IGraphics* GetUI() const { return mGraphics; }

  // The open editor's graphics, owned here; null while the editor is closed.
  igraphics::IGraphics* mGraphics = nullptr;
  MakeGraphicsFunc mMakeGraphicsFunc;
  LayoutFunc mLayoutFunc;
};

} // namespace iplug
