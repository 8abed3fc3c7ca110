#pragma once
// An instance of the plug-in class with the product's editor, as the module creates it.

#include "editor/Editor.h"
#include "tests/plugin/PluginFixture.h"

inline PlugPtr MakePlugWithEditor()
{
  PlugPtr plug = MakePlug();
  kestrovanmixer::editor::AttachEditor(*plug);
  return plug;
}
