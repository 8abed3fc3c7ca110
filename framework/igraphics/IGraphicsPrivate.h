#pragma once
// The state of the dialogs IGraphics draws inside the editor; shared by its source files only.

#include <string>
#include <vector>

#include "framework/igraphics/IGraphics.h"

namespace iplug
{
namespace igraphics
{

struct IGraphics::TextEntry
{
  IControl* control = nullptr;
  IText style;
  IRECT rect;
  std::string text;
  size_t caret = 0;
  size_t anchor = 0; // the other end of the selection
  int maxChars = 0;
  int valIdx = 0;
};

struct IGraphics::Popup
{
  struct Level
  {
    IPopupMenu* menu = nullptr;
    IRECT rect;
    float scroll = 0.f;
    int hover = -1;
  };
  IControl* control = nullptr;
  int valIdx = 0;
  std::vector<Level> levels;
};

struct IGraphics::MessageBox
{
  struct Button
  {
    const char* label;
    EMsgBoxResult result;
    IRECT rect;
  };
  std::string caption;
  std::string text;
  std::vector<std::string> lines;
  // A text taller than the editor allows shows shownLines of its lines from firstLine on, and scrolls.
  size_t firstLine = 0;
  size_t shownLines = 0;
  EMsgBoxType type = kMB_OK;
  std::vector<Button> buttons;
  IRECT rect;
  int hover = -1;
  IMsgBoxCompletionHandlerFunc handler;
};

struct IGraphics::Tooltip
{
  std::string text;
  IRECT rect;
};

} // namespace igraphics
} // namespace iplug
