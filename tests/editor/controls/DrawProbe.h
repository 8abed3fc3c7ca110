#pragma once
// Reads back what a headless editor draws: the calls of a whole frame, and the items of an open popup
// menu.

#include <string>
#include <vector>

#include "framework/igraphics/HeadlessEditor.h"

namespace km_test
{

// Draws every control and returns the drawing calls.
inline std::vector<iplug::igraphics::IDrawCall> RecordFrame(iplug::igraphics::HeadlessEditor& ed)
{
  std::vector<iplug::igraphics::IDrawCall> calls;
  ed.UI().SetDrawRecorder(&calls);
  ed.UI().InvalidateAll();
  ed.Frame();
  ed.UI().SetDrawRecorder(nullptr);
  return calls;
}

// Each item of an open popup level as its text, with "[x] " before a checked item and "---" for a
// separator, while the popup is open.
inline std::vector<std::string> PopupItems(iplug::igraphics::HeadlessEditor& ed, int level = 0)
{
  using namespace iplug::igraphics;
  const std::vector<IDrawCall> calls = RecordFrame(ed);
  std::vector<std::string> items;
  for (int i = 0;; ++i)
  {
    const IRECT r = ed.UI().GetPopupItemRect(level, i);
    if (r.Empty()) break;
    std::string text;
    bool checked = false, hasText = false;
    for (const IDrawCall& c : calls)
    {
      if (!r.Contains(c.rect.MW(), c.rect.MH())) continue;
      if (c.op == "DrawText") hasText = true, text = c.text;
      if (c.op == "DrawLine") checked = true;
    }
    items.push_back(!hasText ? "---" : (checked ? "[x] " : "") + text);
  }
  return items;
}

} // namespace km_test
