/*
 * Lays out the bar as up to seven zones, computed from its height each time they are needed, maps
 * the pointer onto them with HitZone, and turns clicks into calls on PresetBarCallbacks. The
 * preset list is rebuilt from the callbacks, factory presets first, before each step or menu,
 * after a save or delete, and when the pointer arrives on a zone. The menu keeps its own copy of
 * the list so that its item tags stay valid. Delete needs two clicks on the same current preset:
 * the first stores its name in mArmedName, and clicking elsewhere, leaving the Delete zone or
 * leaving the bar disarms it.
 */
#include "editor/controls/PresetBarControl.h"

#include <algorithm>
#include <utility>

#include "framework/igraphics/IGraphics.h"
#include "framework/iplug/TextUtils.h"
#include "services/PresetFile.h"

namespace kestrovanmixer::editor
{

using iplug::igraphics::EAlign;
using iplug::igraphics::IColor;
using iplug::igraphics::IGraphics;
using iplug::igraphics::IMouseMod;
using iplug::igraphics::IPopupMenu;
using iplug::igraphics::IRECT;
using iplug::igraphics::IText;

namespace
{
// The longest preset name the "Save as" entry takes, in characters.
constexpr int kNameEntryLength = 80;
constexpr char kModifiedMark[] = "*";

// The item's tag is the entry's index in mMenuEntries, which OnPopupMenuSelection reads back; the
// current preset gets a check mark.
IPopupMenu::Item* PresetMenuItem(const PresetListEntry& entry, bool isCurrent, int tag)
{
  return new IPopupMenu::Item(entry.name.c_str(), isCurrent ? IPopupMenu::Item::kChecked : 0, tag);
}
} // namespace

PresetBarControl::PresetBarControl(const IRECT& bounds, PresetBarStyle style, PresetBarCallbacks callbacks,
                                   SettingsFunc settingsFunc)
    : IControl(bounds), mStyle(std::move(style)), mCallbacks(std::move(callbacks)),
      mSettingsFunc(std::move(settingsFunc))
{
}

PresetBarControl::~PresetBarControl() = default;

std::array<IRECT, 7> PresetBarControl::GetZoneRects() const
{
  const float h = mRECT.H();
  // e is the vertical inset and f the zone height: with a height of 40, e = 7.2 and f = 25.6, so
  // each arrow is 25.6 square and each button 3.4f = 87.04 wide.
  const float e = std::max(2.f, 0.18f * h);
  const float top = mRECT.T + e;
  const float bottom = mRECT.B - e;
  const float f = h - 2.f * e;

  std::array<IRECT, 7> zones{};
  float right = mRECT.R - mStyle.marginRight;
  if (mSettingsFunc)
  {
    // The icon reaches a little beyond the margin so that its bars line up with the header below.
    const float left = mRECT.R - mStyle.marginRight - f + 0.27f * f;
    zones[kZoneSettings - 1] = IRECT(left, top, left + f, bottom);
    // When the name box takes the leftover width, the buttons end at right, which leaves half a
    // zone before the icon.
    right = left - 0.5f * f;
  }
  float o = mRECT.L + mStyle.marginLeft - 0.28f * f;
  if (!mStyle.label.empty()) o += 120.f * mStyle.scale;
  // Two arrows, the gap before "Save", three buttons and the two gaps between them.
  const float fixed = 2.f * f + 0.5f * f + 3.f * 3.4f * f + 2.f * 0.16f * f;
  // The name box takes what the fixed parts leave, capped at 210 * scale and never narrower than
  // one zone height f.
  const float w = std::max(f, std::min(210.f * mStyle.scale, right - o - fixed));

  zones[kZonePrevious - 1] = IRECT(o, top, o + f, bottom);
  zones[kZoneName - 1] = IRECT(o + f, top, o + f + w, bottom);
  zones[kZoneNext - 1] = IRECT(o + f + w, top, o + 2.f * f + w, bottom);
  float x = o + 2.f * f + w + 0.5f * f;
  zones[kZoneSave - 1] = IRECT(x, top, x + 3.4f * f, bottom);
  x += 3.4f * f + 0.16f * f;
  zones[kZoneSaveAs - 1] = IRECT(x, top, x + 3.4f * f, bottom);
  x += 3.4f * f + 0.16f * f;
  zones[kZoneDelete - 1] = IRECT(x, top, x + 3.4f * f, bottom);
  return zones;
}

int PresetBarControl::HitZone(float x, float y) const
{
  const std::array<IRECT, 7> zones = GetZoneRects();
  const int last = mSettingsFunc ? kZoneSettings : kZoneDelete;
  for (int zone = kZonePrevious; zone <= last; ++zone)
  {
    const IRECT& r = zones[zone - 1];
    // Edges are half-open, so a point on a shared edge belongs to the zone on its right; the
    // all-zero settings zone never matches.
    if (!r.AllZero() && x >= r.L && x < r.R && y >= r.T && y < r.B) return zone;
  }
  return kZoneNone;
}

void PresetBarControl::RebuildList()
{
  mEntries.clear();
  // Factory presets are listed only when they can also be loaded.
  if (mCallbacks.listFactoryPresets && mCallbacks.loadFactoryPreset)
    for (std::string& name : mCallbacks.listFactoryPresets())
      mEntries.push_back({std::move(name), true});
  if (mCallbacks.listUserPresets)
    for (std::string& name : mCallbacks.listUserPresets())
      mEntries.push_back({std::move(name), false});
  mHasEntries = !mEntries.empty();
  mEntriesBuilt = true;
}

std::string PresetBarControl::CurrentName() const
{
  return mCallbacks.getCurrentName ? mCallbacks.getCurrentName() : std::string();
}

PresetListEntry PresetBarControl::GetCurrentEntry() const
{
  return {CurrentName(), mCallbacks.isFactoryPreset ? mCallbacks.isFactoryPreset() : false};
}

void PresetBarControl::LoadEntry(const PresetListEntry& entry)
{
  if (entry.isFactory)
  {
    if (mCallbacks.loadFactoryPreset) mCallbacks.loadFactoryPreset(entry.name);
  }
  else if (mCallbacks.loadUserPreset)
  {
    mCallbacks.loadUserPreset(entry.name);
  }
  SetDirty(false);
}

void PresetBarControl::StepPreset(int step)
{
  RebuildList();
  // A copy: the load may call back into the bar.
  const std::vector<PresetListEntry> entries = mEntries;
  if (entries.empty()) return;
  const int n = static_cast<int>(entries.size());
  // Entries compare by name and by kind, so a user preset named like a factory one is a separate
  // entry.
  const auto found = std::find(entries.begin(), entries.end(), GetCurrentEntry());
  int next;
  // When the current preset is not in the list, previous goes to the last entry and next to the
  // first. Otherwise the index wraps: with n = 5, next from index 4 gives (4 + 1 + 5) % 5 = 0, and
  // previous from 0 gives (0 - 1 + 5) % 5 = 4; adding n keeps the sum non-negative for a step of
  // -1.
  if (found == entries.end())
    next = step <= 0 ? n - 1 : 0;
  else
    next = (static_cast<int>(found - entries.begin()) + step + n) % n;
  LoadEntry(entries[static_cast<size_t>(next)]);
}

void PresetBarControl::OpenPresetMenu()
{
  IGraphics* g = GetUI();
  // A menu on show keeps its items and the list they index.
  if (!g || g->IsModalOpen()) return;
  RebuildList();
  mMenuEntries = mEntries;
  if (mMenuEntries.empty()) return;
  mMenu.Clear(true);
  const PresetListEntry current = GetCurrentEntry();
  const int n = static_cast<int>(mMenuEntries.size());
  int i = 0;
  // Factory entries lead the list, so they go into one submenu, followed by a separator only if
  // user entries come after them.
  if (mMenuEntries.front().isFactory)
  {
    auto* factory = new IPopupMenu();
    for (; i < n && mMenuEntries[static_cast<size_t>(i)].isFactory; ++i)
      factory->AddItem(PresetMenuItem(mMenuEntries[static_cast<size_t>(i)],
                                      mMenuEntries[static_cast<size_t>(i)] == current, i));
    // The submenu and the separator carry tag -1, which OnPopupMenuSelection rejects.
    mMenu.AddItem("Factory presets", factory, -1);
    if (i < n) mMenu.AddItem(new IPopupMenu::Item("", IPopupMenu::Item::kSeparator, -1));
  }
  for (; i < n; ++i)
    mMenu.AddItem(PresetMenuItem(mMenuEntries[static_cast<size_t>(i)],
                                 mMenuEntries[static_cast<size_t>(i)] == current, i));
  g->CreatePopupMenu(*this, mMenu, GetZoneRects()[kZoneName - 1], 0);
}

void PresetBarControl::OnPopupMenuSelection(IPopupMenu* pSelectedMenu, int)
{
  if (!pSelectedMenu) return;
  const IPopupMenu::Item* item = pSelectedMenu->GetChosenItem();
  // Only tags that index the list saved when the menu opened are loaded.
  if (!item || item->GetTag() < 0 || item->GetTag() >= static_cast<int>(mMenuEntries.size())) return;
  // A copy: the entry list may be rebuilt while the preset loads.
  const PresetListEntry entry = mMenuEntries[static_cast<size_t>(item->GetTag())];
  LoadEntry(entry);
}

void PresetBarControl::OpenNameEntry()
{
  IGraphics* g = GetUI();
  if (!g) return;
  const IRECT box = GetZoneRects()[kZoneName - 1];
  // The entry is at least 220 * scale wide and centred on the name box: a 150-wide box at scale 1
  // gives an entry reaching 35 beyond each side.
  const float half = 0.5f * std::max(220.f * mStyle.scale, box.W());
  const IRECT entryRect(box.MW() - half, box.T, box.MW() + half, box.B);
  mTextEntryLength = kNameEntryLength;
  g->CreateTextEntry(*this, mStyle.textStyle, entryRect, CurrentName().c_str(), 0);
}

void PresetBarControl::OnTextEntryCompletion(const char* str, int)
{
  if (!str || !mCallbacks.savePreset) return;
  // The name as the preset store keeps every name: no control characters, no blank ends.
  const std::string name = kestrovanmixer::services::CleanPresetName(str);
  // A name that cleans down to nothing saves nothing.
  if (name.empty()) return;
  mCallbacks.savePreset(name);
  // Rebuilt so that mHasEntries, which enables the arrows, counts the new preset.
  RebuildList();
  SetDirty(false);
}

void PresetBarControl::Disarm()
{
  mArmedName.clear();
  SetDirty(false);
}

void PresetBarControl::OnMouseDown(float x, float y, const IMouseMod&)
{
  const int zone = HitZone(x, y);
  const std::string name = CurrentName();
  const bool factory = mCallbacks.isFactoryPreset && mCallbacks.isFactoryPreset();
  // Save and Delete act only on a named user preset; Draw computes the same test to dim them.
  const bool editable = !name.empty() && !factory;
  // Arming is tied to a name: if another preset became current after the first click, the next
  // Delete click arms that one instead of deleting.
  const bool armedHere = editable && mArmedName == name;

  if (zone != kZoneDelete)
  {
    if (!mArmedName.empty()) Disarm();
    switch (zone)
    {
    case kZonePrevious:
      StepPreset(-1);
      break;
    case kZoneName:
      OpenPresetMenu();
      break;
    case kZoneNext:
      StepPreset(+1);
      break;
    case kZoneSave:
      if (editable && mCallbacks.savePreset) mCallbacks.savePreset(name);
      SetDirty(false);
      break;
    case kZoneSaveAs:
      OpenNameEntry();
      break;
    case kZoneSettings:
      if (mSettingsFunc) mSettingsFunc(GetZoneRects()[kZoneSettings - 1]);
      break;
    default:
      break;
    }
    return;
  }
  if (!editable) return;
  if (armedHere)
  {
    Disarm();
    if (mCallbacks.deletePreset) mCallbacks.deletePreset(name);
    // Rebuilt so that the deleted name leaves the list and the arrows dim when no entries remain.
    RebuildList();
    SetDirty(false);
    return;
  }
  mArmedName = name;
  SetDirty(false);
}

void PresetBarControl::OnMouseOver(float x, float y, const IMouseMod&)
{
  const int zone = HitZone(x, y);
  if (zone == mHoverZone) return;
  // The list is fresh whenever the pointer comes onto a zone.
  if (mHoverZone == kZoneNone) RebuildList();
  // Moving off Delete drops the arming; the redraw below shows the button as Delete again.
  if (mHoverZone == kZoneDelete) mArmedName.clear();
  mHoverZone = zone;
  SetDirty(false);
}

void PresetBarControl::OnMouseOut()
{
  // There is nothing to reset, so no redraw is requested.
  if (mHoverZone == kZoneNone && mArmedName.empty()) return;
  mHoverZone = kZoneNone;
  Disarm();
}

const std::string& PresetBarControl::FitName(const IText& text, const std::string& name, float width)
{
  // A cached fit is reused when the name matches and the width moved by less than half a unit.
  if (name == mFitSource && std::abs(width - mFitWidth) < 0.5f) return mFitResult;
  mFitSource = name;
  mFitWidth = width;
  const IGraphics* g = GetUI();
  // Without a graphics context the name is shown unfitted.
  mFitResult = g ? g->FitText(text, name, width) : name;
  // A box too narrow even for "…" still shows that there is a name.
  if (mFitResult.empty()) mFitResult = iplug::kEllipsis;
  return mFitResult;
}

void PresetBarControl::DrawArrow(IGraphics& g, const IRECT& r, bool pointsLeft, bool hovered, bool active)
{
  // Inactive arrows, shown when the list is empty, get no hover highlight.
  if (hovered && active) g.FillRoundRect(mStyle.hoverFill, r, 0.25f * r.H());
  const IColor& color = active ? mStyle.text : mStyle.dimText;
  const float cx = r.MW(), cy = r.MH();
  // The triangle spans 0.44 of the zone's width and 0.52 of its height; for a 25.6 square, a =
  // 5.632 and b = 6.656.
  const float a = 0.22f * r.W(), b = 0.26f * r.H();
  if (pointsLeft)
    g.FillTriangle(color, cx + a, cy - b, cx + a, cy + b, cx - a, cy);
  else
    g.FillTriangle(color, cx - a, cy - b, cx - a, cy + b, cx + a, cy);
}

void PresetBarControl::DrawButton(IGraphics& g, const IRECT& r, const char* text, bool hovered, bool active,
                                  bool armed)
{
  const float radius = 0.25f * r.H();
  g.FillRoundRect(mStyle.fill, r, radius);
  if (hovered && active) g.FillRoundRect(mStyle.hoverFill, r, radius);
  g.DrawRoundRect(armed ? mStyle.armed : mStyle.outline, r, radius, nullptr, 1.f);
  // Inactive wins over armed, and armed over the normal text colour.
  const IColor& color = !active ? mStyle.dimText : armed ? mStyle.armed : mStyle.text;
  IText style = mStyle.textStyle.WithFGColor(color);
  style.mAlign = EAlign::Center;
  g.DrawText(style, text, r);
}

void PresetBarControl::DrawMenuIcon(IGraphics& g, const IRECT& r, bool hovered)
{
  if (hovered) g.FillRoundRect(mStyle.hoverFill, r, 0.25f * r.H());
  const IColor& color = hovered ? mStyle.text : mStyle.dimText;
  const float halfWidth = 0.5f * 0.46f * r.W();
  // Draws three bars at -0.21, 0 and +0.21 of the height, each at least 1 thick and 0.46 of the
  // width long.
  const float k = std::max(1.f, 0.085f * r.H());
  for (const float dy : {-0.21f * r.H(), 0.f, 0.21f * r.H()})
  {
    const float cy = r.MH() + dy;
    g.FillRoundRect(color, IRECT(r.MW() - halfWidth, cy - 0.5f * k, r.MW() + halfWidth, cy + 0.5f * k),
                    0.5f * k);
  }
}

void PresetBarControl::Draw(IGraphics& g)
{
  // The first draw builds the list so that the arrows' active state is known.
  if (!mEntriesBuilt) RebuildList();
  const std::string name = CurrentName();
  const std::array<IRECT, 7> zones = GetZoneRects();
  const IRECT& r = mRECT;
  const float e = std::max(2.f, 0.18f * r.H());

  g.FillRect(mStyle.background, r);
  g.FillRect(mStyle.bottomLine, IRECT(r.L, r.B - 1.f, r.R, r.B));

  if (!mStyle.label.empty())
  {
    // The label runs from the left margin to e short of the previous arrow and is skipped when
    // that space is empty or negative.
    const IRECT labelRect(r.L + mStyle.marginLeft, r.T, zones[kZonePrevious - 1].L - e, r.B);
    if (labelRect.W() > 0.f)
    {
      IText style = mStyle.textStyle.WithFGColor(mStyle.dimText);
      style.mAlign = EAlign::Near;
      g.DrawText(style, mStyle.label.c_str(), labelRect);
    }
  }

  const IRECT& box = zones[kZoneName - 1];
  const float radius = 0.25f * box.H();
  g.FillRoundRect(mStyle.fill, box, radius);
  if (mHoverZone == kZoneName) g.FillRoundRect(mStyle.hoverFill, box, radius);
  g.DrawRoundRect(mStyle.outline, box, radius, nullptr, 1.f);

  const IRECT textRect(box.L + e, box.T, box.R - e, box.B);
  IText nameStyle = mStyle.textStyle;
  nameStyle.mAlign = EAlign::Center;
  if (name.empty())
  {
    g.DrawText(nameStyle.WithFGColor(mStyle.dimText), "no preset", textRect);
  }
  else
  {
    nameStyle.mFGColor = mStyle.text;
    const bool modified = mCallbacks.isModified && mCallbacks.isModified();
    // The mark's width is taken from the fitting width so that a shortened name plus "*" still
    // fits the box.
    const float markWidth = modified ? g.MeasureText(nameStyle, kModifiedMark) : 0.f;
    const std::string shown =
        FitName(nameStyle, name, textRect.W() - markWidth) + (modified ? kModifiedMark : "");
    g.DrawText(nameStyle, shown.c_str(), textRect);
  }

  DrawArrow(g, zones[kZonePrevious - 1], true, mHoverZone == kZonePrevious, mHasEntries);
  DrawArrow(g, zones[kZoneNext - 1], false, mHoverZone == kZoneNext, mHasEntries);

  const bool factory = mCallbacks.isFactoryPreset && mCallbacks.isFactoryPreset();
  const bool editable = !name.empty() && !factory;
  // Uses the same test as armedHere in OnMouseDown, so "Sure?" shows exactly when the next click
  // on Delete would delete.
  const bool armed = editable && mArmedName == name;
  DrawButton(g, zones[kZoneSave - 1], "Save", mHoverZone == kZoneSave, editable, false);
  // Save as stays active even with no preset or a factory one.
  DrawButton(g, zones[kZoneSaveAs - 1], "Save as", mHoverZone == kZoneSaveAs, true, false);
  DrawButton(g, zones[kZoneDelete - 1], armed ? "Sure?" : "Delete", mHoverZone == kZoneDelete, editable,
             armed);
  if (mSettingsFunc) DrawMenuIcon(g, zones[kZoneSettings - 1], mHoverZone == kZoneSettings);
}

} // namespace kestrovanmixer::editor
