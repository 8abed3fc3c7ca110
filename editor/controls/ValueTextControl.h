#pragma once
// A parameter's value as a text, formatted by a function of the plain value; a click opens a text
// entry that takes a typed value. User-interface thread.

#include <functional>
#include <string>

#include "framework/igraphics/IControl.h"

namespace kestrovanmixer::editor
{

class ValueTextControl : public iplug::igraphics::IControl
{
public:
  using Formatter = std::function<std::string(double plainValue)>;

  // text is the normal style; hoverText gives the colour under the pointer and styles the entry.
  ValueTextControl(const iplug::igraphics::IRECT& bounds, int paramIdx, const iplug::igraphics::IText& text,
                   const iplug::igraphics::IText& hoverText, Formatter formatter);

  // Left button only: opens the entry holding the shown text.
  void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnTextEntryCompletion(const char* str, int valIdx) override;
  void Draw(iplug::igraphics::IGraphics& g) override;

  iplug::igraphics::IText mHoverText;
  Formatter mFormatter;
};

} // namespace kestrovanmixer::editor
