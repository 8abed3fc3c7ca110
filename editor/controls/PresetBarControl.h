#pragma once
// The strip across the top of the editor through which the user handles presets: previous, the name
// box with the menu of all presets, next, "Save", "Save as", "Delete" (a second click confirms) and
// the button of the settings menu. It knows nothing of files or states: it reaches the preset
// commands through PresetBarCallbacks. User-interface thread.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "framework/igraphics/IControl.h"
#include "framework/igraphics/IGraphicsStructs.h"
#include "framework/igraphics/IPopupMenu.h"

namespace kestrovanmixer::editor
{

// Each member may be empty: an empty query answers empty or false, an empty command does nothing.
struct PresetBarCallbacks
{
  std::function<std::vector<std::string>()> listUserPresets;
  std::function<std::string()> getCurrentName;
  std::function<void(const std::string&)> loadUserPreset;
  std::function<void(const std::string&)> savePreset;
  std::function<void(const std::string&)> deletePreset;
  std::function<bool()> isModified;
  std::function<std::vector<std::string>()> listFactoryPresets;
  std::function<void(const std::string&)> loadFactoryPreset;
  std::function<bool()> isFactoryPreset;
};

struct PresetListEntry
{
  std::string name;
  bool isFactory = false;
  bool operator==(const PresetListEntry&) const = default;
};

struct PresetBarStyle
{
  iplug::igraphics::IColor fill;      // name box and buttons
  iplug::igraphics::IColor outline;   // their frames
  iplug::igraphics::IColor text;      // active texts, arrows and the settings icon
  iplug::igraphics::IColor dimText;   // the same inactive; "no preset"; the label
  iplug::igraphics::IColor hoverFill; // laid over the zone under the pointer
  iplug::igraphics::IColor armed;     // the Delete button waiting for its confirmation
  iplug::igraphics::IText textStyle;  // font and size of every text; colour and alignment set per text
  float scale = 1.f;                  // multiplies the fixed widths
  std::string label;                  // drawn left of the first zone when not empty
  iplug::igraphics::IColor background;
  iplug::igraphics::IColor bottomLine;
  float marginLeft = 28.f;
  float marginRight = 28.f;
};

class PresetBarControl : public iplug::igraphics::IControl
{
public:
  using SettingsFunc = std::function<void(const iplug::igraphics::IRECT&)>;

  // settingsFunc opens the settings menu at the settings button; without it there is no button.
  PresetBarControl(const iplug::igraphics::IRECT& bounds, PresetBarStyle style, PresetBarCallbacks callbacks,
                   SettingsFunc settingsFunc);
  ~PresetBarControl() override;

  void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseOut() override;
  void OnPopupMenuSelection(iplug::igraphics::IPopupMenu* pSelectedMenu, int valIdx) override;
  void OnTextEntryCompletion(const char* str, int valIdx) override;
  void Draw(iplug::igraphics::IGraphics& g) override;

  enum Zone
  {
    kZoneNone = 0,
    kZonePrevious,
    kZoneName,
    kZoneNext,
    kZoneSave,
    kZoneSaveAs,
    kZoneDelete,
    kZoneSettings
  };
  // Zones 1 to 7 at indices 0 to 6; the settings zone is all zero without a settings function.
  std::array<iplug::igraphics::IRECT, 7> GetZoneRects() const;
  int HitZone(float x, float y) const;

private:
  void RebuildList();
  PresetListEntry GetCurrentEntry() const;
  std::string CurrentName() const;
  void LoadEntry(const PresetListEntry& entry);
  void StepPreset(int step);
  void OpenPresetMenu();
  void OpenNameEntry();
  void Disarm();
  const std::string& FitName(const iplug::igraphics::IText& text, const std::string& name, float width);
  void DrawArrow(iplug::igraphics::IGraphics& g, const iplug::igraphics::IRECT& r, bool pointsLeft,
                 bool hovered, bool active);
  void DrawButton(iplug::igraphics::IGraphics& g, const iplug::igraphics::IRECT& r, const char* text,
                  bool hovered, bool active, bool armed);
  void DrawMenuIcon(iplug::igraphics::IGraphics& g, const iplug::igraphics::IRECT& r, bool hovered);

  PresetBarStyle mStyle;
  PresetBarCallbacks mCallbacks;
  SettingsFunc mSettingsFunc;
  iplug::igraphics::IPopupMenu mMenu;
  // The list as it stood when the menu opened; the menu items' tags index it.
  std::vector<PresetListEntry> mMenuEntries;
  // The preset a first click on Delete armed; empty when not armed.
  std::string mArmedName;
  // Factory presets first, then the user's.
  std::vector<PresetListEntry> mEntries;
  bool mHasEntries = false;
  bool mEntriesBuilt = false;
  // The last fitted name, so that a redraw at the same width measures nothing.
  std::string mFitSource;
  std::string mFitResult;
  float mFitWidth = -1.f;
  int mHoverZone = kZoneNone;
};

} // namespace kestrovanmixer::editor
