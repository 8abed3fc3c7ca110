#pragma once
// An editor delegate whose editor is drawn by this layer (IGraphics): the editor is made by
// mMakeGraphicsFunc and its controls laid out by mLayoutFunc. For delegates of their own, such as
// the graphics layer's tests; any other delegate's IGraphics editor is reached through GetGraphics.
// User-interface thread.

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

  igraphics::IGraphics* GetUI() const { return igraphics::GetGraphics(*this); }
  void LayoutUI(IEditorView& view) override;

  LayoutFunc mLayoutFunc;
};

} // namespace iplug
