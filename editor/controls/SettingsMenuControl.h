#pragma once
// The settings menu that the preset bar's settings button opens: the accent colour, the window size,
// the update-check switch and the product's name and version. The control is invisible; it hosts the
// menu and reaches the plug-in and the update checker only through SettingsMenuCallbacks.
// User-interface thread.

#include <functional>

#include "framework/igraphics/IControl.h"
#include "framework/igraphics/IGraphicsStructs.h"
#include "framework/igraphics/IPopupMenu.h"

namespace kestrovanmixer::editor
{

struct WindowScale
{
  const char* name;
  float scale;
};

inline constexpr WindowScale kWindowScales[5] = {
    {"Window 0.75x", 0.75f}, {"Window 1x", 1.f}, {"Window 1.25x", 1.25f},
    {"Window 1.5x", 1.5f},   {"Window 2x", 2.f},
};

// Any member may be empty.
struct SettingsMenuCallbacks
{
  std::function<float()> getWindowScale;
  std::function<void(float)> setWindowScale;
  std::function<int()> getAccentIndex;
  std::function<void(int)> setAccentIndex;
  // Appends "Check for updates" and a separator.
  std::function<void(iplug::igraphics::IPopupMenu&)> addUpdateItems;
  // 0 for "Check for updates", 1 for the separator after it.
  std::function<void(int)> onUpdateItem;
};

class SettingsMenuControl : public iplug::igraphics::IControl
{
public:
  // version is shown after the product's name and is not copied: it must outlive the control.
  SettingsMenuControl(SettingsMenuCallbacks callbacks, const char* version);

  // Fills the menu from the present state and opens it below bounds; the choice arrives through
  // OnPopupMenuSelection. Nothing while a popup or message box is open.
  void OpenMenu(const iplug::igraphics::IRECT& bounds);
  void OnPopupMenuSelection(iplug::igraphics::IPopupMenu* pSelectedMenu, int valIdx) override;
  void Draw(iplug::igraphics::IGraphics&) override {}

private:
  SettingsMenuCallbacks mCallbacks;
  const char* mVersion;
  iplug::igraphics::IPopupMenu mMenu{"", 0, false};
};

} // namespace kestrovanmixer::editor
