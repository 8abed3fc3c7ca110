#pragma once
// A delegate whose editor is always this layer's IGraphics, made by mMakeGraphicsFunc and laid out
// by mLayoutFunc, as the graphics layer's own tests use it. A delegate that only the core knows (a
// plug-in) reaches the IGraphics its editor made through GetGraphics. User-interface thread.

#include <functional>

#include "framework/iplug/IEditorDelegate.h"

namespace iplug
{
namespace igraphics
{
class IGraphics;

// The delegate's open editor, which mMakeGraphicsFunc made as an IGraphics; null while it is closed.
IGraphics* GetGraphics(const IEditorDelegate& dlg);
} // namespace igraphics

class IGEditorDelegate : public IEditorDelegate
{
public:
  using LayoutFunc = std::function<void(igraphics::IGraphics* pGraphics)>;

  explicit IGEditorDelegate(int nParams) : IEditorDelegate(nParams) {}

  // The open editor as the IGraphics it is.
  igraphics::IGraphics* GetUI() const { return igraphics::GetGraphics(*this); }
  void LayoutUI(IEditorView& view) override;

  LayoutFunc mLayoutFunc;
};

} // namespace iplug
