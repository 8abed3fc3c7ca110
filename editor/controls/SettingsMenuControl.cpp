/*
 * Builds the settings popup anew each time it opens and maps the chosen item's index back to an
 * action. Accent and size rows are checked from state read through the callbacks. The update
 * section comes from addUpdateItems, and a disabled last row shows the product name and version.
 * OnPopupMenuSelection depends on fixed item positions, so the order of AddItem calls in OpenMenu
 * and the constants below must change together.
 */
#include "editor/controls/SettingsMenuControl.h"

#include <cmath>
#include <iterator>
#include <string>
#include <utility>

#include "framework/igraphics/IGraphics.h"
#include "plugin/AccentColors.h"

using iplug::igraphics::IPopupMenu;
using iplug::igraphics::IRECT;
using kestrovanmixer::plugin::kAccentColors;
using kestrovanmixer::plugin::kAccentCount;

namespace kestrovanmixer::editor
{

namespace
{
// Item positions in the menu: six colours, a separator, five sizes, a separator, then the update
// section when there is one (its item and a separator).
constexpr int kScaleCount = static_cast<int>(std::size(kWindowScales));
// Accents fill indices 0..kAccentCount-1 and a separator follows them, so the first size sits one
// past that separator.
constexpr int kFirstScaleItem = kAccentCount + 1;
// Example: with six accents, the sizes take indices 7..11, the separator takes 12, and the update
// items take 13 and 14.
constexpr int kFirstUpdateItem = kFirstScaleItem + kScaleCount + 1;
constexpr int kUpdateItemCount = 2;
// A window size counts as chosen within this distance: sizes are whole pixels.
constexpr float kScaleTolerance = 0.02f;
// The trailing space separates the name from the version appended in OpenMenu.
constexpr char kProductName[] = "Kestrovan-mixer ";
} // namespace

SettingsMenuControl::SettingsMenuControl(SettingsMenuCallbacks callbacks, const char* version)
    : IControl(IRECT()), mCallbacks(std::move(callbacks)), mVersion(version ? version : "")
{
  // The control takes no mouse input and is hidden. It serves only as the owner that receives the
  // popup's selection.
  mIgnoreMouse = true;
  Hide(true);
}

void SettingsMenuControl::OpenMenu(const IRECT& bounds)
{
  iplug::igraphics::IGraphics* g = GetUI();
  // A menu on show keeps its items.
  if (!g || g->IsModalOpen()) return;
  // Empties the previous items so each opening reflects the current state.
  mMenu.Clear(true);
  // If a getter is missing, accent 0 and scale 1 are used, and those rows then show as checked.
  const int accent = mCallbacks.getAccentIndex ? mCallbacks.getAccentIndex() : 0;
  for (int i = 0; i < kAccentCount; ++i)
    mMenu.AddItem(
        new IPopupMenu::Item(kAccentColors[i].name, i == accent ? IPopupMenu::Item::kChecked : 0, -1));
  mMenu.AddItem(new IPopupMenu::Item("", IPopupMenu::Item::kSeparator, -1));
  const float scale = mCallbacks.getWindowScale ? mCallbacks.getWindowScale() : 1.f;
  // A size counts as checked when it is within kScaleTolerance of the current scale. For example,
  // a scale of 1.249 still checks "Window 1.25x".
  for (const WindowScale& row : kWindowScales)
    mMenu.AddItem(new IPopupMenu::Item(
        row.name, std::fabs(scale - row.scale) < kScaleTolerance ? IPopupMenu::Item::kChecked : 0, -1));
  mMenu.AddItem(new IPopupMenu::Item("", IPopupMenu::Item::kSeparator, -1));
  if (mCallbacks.addUpdateItems) mCallbacks.addUpdateItems(mMenu);
  mMenu.AddItem(
      new IPopupMenu::Item((kProductName + std::string(mVersion)).c_str(), IPopupMenu::Item::kDisabled, -1));
  g->CreatePopupMenu(*this, mMenu, bounds, 0);
}

void SettingsMenuControl::OnPopupMenuSelection(IPopupMenu* pSelectedMenu, int)
{
  if (!pSelectedMenu) return;
  // The separators after the colours and after the sizes fall in no range below, so choosing them
  // does nothing.
  const int i = pSelectedMenu->GetChosenItemIdx();
  if (i >= 0 && i < kAccentCount)
  {
    if (mCallbacks.setAccentIndex) mCallbacks.setAccentIndex(i);
  }
  else if (i >= kFirstScaleItem && i < kFirstScaleItem + kScaleCount)
  {
    // i - kFirstScaleItem picks the row. For example, the second size item gives kWindowScales[1],
    // scale 1.
    if (mCallbacks.setWindowScale) mCallbacks.setWindowScale(kWindowScales[i - kFirstScaleItem].scale);
  }
  else if (i >= kFirstUpdateItem && i < kFirstUpdateItem + kUpdateItemCount)
  {
    if (mCallbacks.onUpdateItem) mCallbacks.onUpdateItem(i - kFirstUpdateItem);
  }
}

} // namespace kestrovanmixer::editor
