/*
 * Gives the graphics layer its view of an editor delegate: the open editor cast to IGraphics, and
 * layout handed to mLayoutFunc when one is set.
 */
#include "framework/igraphics/IGEditorDelegate.h"

#include "framework/igraphics/IGraphics.h"

namespace iplug
{

igraphics::IGraphics* igraphics::GetGraphics(const IEditorDelegate& dlg)
{
  return static_cast<IGraphics*>(dlg.GetUI());
}

void IGEditorDelegate::LayoutUI(IEditorView& view)
{
  if (mLayoutFunc) mLayoutFunc(static_cast<igraphics::IGraphics*>(&view));
}

} // namespace iplug
