#pragma once
// The plug-in's only way to its editor. The editor library implements these hooks and the module
// installs them where it creates the plug-in; an instance without them has no editor. Each does
// nothing while the editor is closed. User-interface thread.

#include "plugin/PresetMessages.h"

namespace iplug
{
class IEditorView;
}

namespace kestrovanmixer::plugin
{

class EditorHooks
{
public:
  virtual ~EditorHooks() = default;

  // Layout: a new editor, then every control of the editor it made (again after an accent change).
  virtual iplug::IEditorView* MakeGraphics() = 0;
  virtual void Layout(iplug::IEditorView& view) = 0;
  // Shows the METERS view (true) or the CONTROLS view.
  virtual void ShowMetersView(bool meters) = 0;

  // Refresh, from the idle tick: the title, the meters, texts and group, and the status line.
  virtual void ShowTitle() = 0;
  virtual void Refresh() = 0;
  virtual void ShowStatusLine() = 0;

  // The message boxes through which the preset commands speak while the editor is open. They live
  // as long as the hooks, so a message box still unwinding when the editor closes never refers to a
  // deleted object.
  virtual PresetMessages& Messages() = 0;
};

} // namespace kestrovanmixer::plugin
