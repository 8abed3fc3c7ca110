// The editor's construction: its drawing context and the whole layout, built in one pass. The
// layout runs when the editor opens and again after an accent-colour change; a resize only rescales
// the drawing.

#include <memory>
#include <utility>

#include "editor/Editor.h"
#include "editor/EditorTags.h"
#include "editor/controls/CornerScaleControl.h"
#include "editor/controls/OutputKnobControl.h"
#include "editor/controls/PillToggleControl.h"
#include "editor/controls/PresetBarControl.h"
#include "editor/controls/SettingsMenuControl.h"
#include "editor/controls/UpdatePillControl.h"
#include "editor/controls/ViewSwitchControl.h"
#include "plugin/EditorSize.h"
#include "plugin/KestrovanMixer.h"
#include "plugin/PresetCommands.h"
#include "plugin/Version.h"

using namespace iplug;
using namespace iplug::igraphics;
using namespace kestrovanmixer::plugin;

namespace kestrovanmixer::editor
{

namespace
{

// Vertical offset of the mixer views below the header.
constexpr float kMixerViewsOffset = 56.f;

IText TitleStyle()
{
  return IText(25.f, kTextWhite, kBoldFont, EAlign::Near);
}

IText PillStyle()
{
  return IText(11.5f, kTextWhite, kRegularFont);
}

IText SwitchStyle()
{
  return IText(11.f, kTextWhite, kRegularFont);
}

IText LogoTextStyle()
{
  return IText(15.f, IColor(107, 250, 250, 250), kBoldFont, EAlign::Near);
}

IText StatusStyle()
{
  return IText(12.f, IColor(77, 250, 250, 250), kRegularFont);
}

PresetBarStyle MakePresetBarStyle()
{
  PresetBarStyle style;
  style.fill = IColor(255, 20, 20, 20);
  style.outline = IColor(77, 250, 250, 250);
  style.text = kTextWhite;
  style.dimText = IColor(107, 250, 250, 250);
  style.hoverFill = IColor(20, 250, 250, 250);
  style.armed = IColor(255, 255, 157, 46);
  style.textStyle = EntryStyle(11.f);
  style.scale = 1.f;
  style.background = IColor(255, 17, 17, 17);
  style.bottomLine = IColor(26, 250, 250, 250);
  style.marginLeft = 28.f;
  style.marginRight = 28.f;
  return style;
}

PresetBarCallbacks MakePresetBarCallbacks(KestrovanMixer& plug)
{
  // Every callback reaches the plug-in through this pointer, so the preset bar must not outlive
  // it.
  KestrovanMixer* p = &plug;
  PresetBarCallbacks callbacks;
  callbacks.listUserPresets = [p] { return ListUserPresetNames(*p); };
  callbacks.getCurrentName = [p] { return p->CurrentPresetName(); };
  callbacks.loadUserPreset = [p](const std::string& name) { LoadUserPresetByName(*p, name); };
  callbacks.savePreset = [p](const std::string& name) { SavePresetAs(*p, name); };
  callbacks.deletePreset = [p](const std::string& name) { DeletePresetByName(*p, name); };
  callbacks.isModified = [p] { return p->IsPresetModified(); };
  // A plain function with no captured state.
  callbacks.listFactoryPresets = FactoryPresetNames;
  callbacks.loadFactoryPreset = [p](const std::string& name) { p->LoadFactoryPreset(name); };
  callbacks.isFactoryPreset = [p] { return p->IsCurrentPresetFactory(); };
  return callbacks;
}

// The update pill's width follows its text: the title ends 10 units before the pill, or at 246
// without one.
void OnUpdatePillRectChanged(KestrovanMixer& plug, const IRECT& pillRect)
{
  IGraphics* graphics = GetGraphics(plug);
  IControl* title = graphics ? graphics->GetControlWithTag(kCtrlTagTitle) : nullptr;
  if (!title) return;
  // A pill rectangle of all zeros means no pill is shown; the title then ends at 256 - 10 = 246,
  // its width in Layout.
  const bool noPill = pillRect.L == 0.f && pillRect.T == 0.f && pillRect.R == 0.f && pillRect.B == 0.f;
  // A pill whose left edge is at 200 leaves the title ending at 190.
  const float right = (noPill ? 256.f : pillRect.L) - 10.f;
  // The drawing and mouse rectangles move together, so hovering and clicking match the title as
  // drawn.
  title->SetRECT(IRECT(28, 43, right, 73));
  title->SetTargetRECT(IRECT(28, 43, right, 73));
  // The hover flag belonged to the old rectangle, so it is cleared.
  title->mMouseIsOver = false;
  title->OnResize();
  graphics->SetAllControlsDirty();
}

} // namespace

// The plug-in serves as the message boxes' editor delegate, looked up again on every message.
MixerEditor::MixerEditor(KestrovanMixer& plug) : mPlug(plug), mMessages(plug) {}

void AttachEditor(KestrovanMixer& plug)
{
  // The plug-in takes ownership of the editor hooks.
  plug.SetEditorHooks(std::make_unique<MixerEditor>(plug));
}

IGraphics* MixerEditor::MakeGraphics()
{
  // The stored window size holds the screen scale; the draw scale is what remains of it.
  float scale = DrawScaleForWindow(mPlug.mEditorWidth, mPlug.mEditorHeight, mPlug.ScreenScale());
  // The negated test also catches NaN, so zero, negative or NaN scales all fall back to 1.
  if (!(scale > 0.f)) scale = 1.f;
  // Built at the fixed logical size and 60 frames per second; only the draw scale follows the
  // window.
  return new IGraphics(mPlug, kEditorWidth, kEditorHeight, 60, scale);
}

void MixerEditor::Layout(iplug::IEditorView& view)
{
  // Layout receives the view MakeGraphics created, which is why this cast holds.
  IGraphics& graphics = static_cast<IGraphics&>(view);
  KestrovanMixer& plug = mPlug;
  graphics.LoadFont(kRegularFont, "Roboto-Regular.ttf");
  graphics.LoadFont(kBoldFont, "RobotoCondensed-Bold.ttf");
  // A resize then only rescales the drawing and does not attach every control a second time.
  graphics.SetLayoutOnResize(false);
  // Every control takes the accent now; a new accent rebuilds the editor.
  const AccentArgb argb = plug.GetAccentColor(255);
  const IColor accent(argb.alpha, argb.red, argb.green, argb.blue);

  graphics.AttachPanelBackground(IPattern(IColor(255, 10, 10, 10)));
  graphics.EnableMouseOver(true);
  graphics.EnableTooltips(true);
  graphics.AttachControl(new IPanelControl(IRECT(14, 88, 528, 374), IColor(255, 20, 20, 20)));

  // An empty host track label falls back to the product name.
  const char* title = plug.TrackLabel().GetLength() > 0 ? plug.TrackLabel().Get() : kProductTitle;
  // Tagged so that OnUpdatePillRectChanged and the refresh can find it; the right edge 246 matches
  // the no-pill case.
  graphics.AttachControl(new ITextControl(IRECT(28, 43, 246, 73), title, TitleStyle()), kCtrlTagTitle);
  graphics.AttachControl(
      new ViewSwitchControl(IRECT(256, 43, 408, 73), "CONTROLS", "METERS", 78.f, SwitchStyle(), accent,
                            IColor(82, 250, 250, 250), IColor(107, 250, 250, 250), IColor(255, 10, 10, 10),
                            plug.MetersView(), [&plug](bool meters) { plug.SetMetersView(meters); }));
  graphics.AttachControl(new PillToggleControl(IRECT(418, 43, 514, 73), kParamBypass, "ACTIVE", "BYPASSED",
                                               PillStyle(), 1.f, accent, true));

  // The settings menu reaches the update pill through plain pointers: both belong to this layout.
  auto* updatePill =
      new UpdatePillControl(IRECT(86, 43, 246, 73), IColor(255, 252, 120, 92), IColor(255, 253, 146, 124),
                            IColor(255, 10, 10, 10), PillStyle(), plug.UpdateCheck(),
                            [&plug](const IRECT& pillRect) { OnUpdatePillRectChanged(plug, pillRect); });
  SettingsMenuCallbacks settings;
  settings.getWindowScale = [&plug] { return plug.GetWindowScale(); };
  settings.setWindowScale = [&plug](float scale) { plug.SetWindowScale(scale); };
  settings.getAccentIndex = [&plug] { return plug.GetAccentIndex(); };
  settings.setAccentIndex = [&plug](int index) { plug.SetAccentIndex(index); };
  settings.addUpdateItems = [updatePill](IPopupMenu& menu) { updatePill->AddUpdateItems(menu); };
  settings.onUpdateItem = [updatePill](int item) { updatePill->OnUpdateItem(item); };
  // The preset bar opens this menu from its own button through the pointer captured below.
  auto* settingsMenu = new SettingsMenuControl(settings, kVersion);
  graphics.AttachControl(settingsMenu);
  graphics.AttachControl(updatePill);

  graphics.AttachControl(
      new PresetBarControl(IRECT(0, 0, kEditorWidth, 32), MakePresetBarStyle(), MakePresetBarCallbacks(plug),
                           [settingsMenu](const IRECT& button) { settingsMenu->OpenMenu(button); }));

  // A failed load yields an empty ISVG and the text fallback; otherwise the logo keeps its aspect
  // ratio at 22 units tall, so a 4:1 logo is 88 wide.
  if (const ISVG logo = graphics.LoadSVG("kestrovan-mixer-lockup.svg", "px", 72.f))
    graphics.AttachControl(new ISVGControl(IRECT(28, 390, 28 + 22 * logo.W() / logo.H(), 412), logo));
  else
    graphics.AttachControl(new ITextControl(IRECT(28, 392, 300, 410), kProductTitle, LogoTextStyle()));

  graphics.AttachControl(new ITextControl(IRECT(150, 393, 392, 409), "", StatusStyle()), kCtrlTagStatus);
  graphics.AttachControl(new OutputKnobControl(IRECT(468, 362, 538, 412), kParamOutput, accent));

  // The next idle tick writes the new status line.
  mShownStatus.clear();
  LayoutMixerViews(graphics, accent, kMixerViewsOffset);

  graphics.AttachControl(new CornerScaleControl(IRECT(528, 414, 540, 426), kEditorWidth));
}

void EditorPresetMessages::ShowMessage(const std::string& caption, const std::string& text)
{
  // With the editor closed there is no graphics and the message is dropped.
  if (IGraphics* graphics = GetGraphics(mDelegate))
    graphics->ShowMessageBox(text.c_str(), caption.c_str(), kMB_OK);
}

void EditorPresetMessages::AskYesNo(const std::string& caption, const std::string& text,
                                    std::function<void()> onYes)
{
  // With the editor closed, onYes never runs.
  if (IGraphics* graphics = GetGraphics(mDelegate))
    graphics->ShowMessageBox(text.c_str(), caption.c_str(), kMB_YESNO,
                             [onYes = std::move(onYes)](EMsgBoxResult answer)
                             {
                               // Any answer other than Yes does nothing.
                               if (answer == kYES) onYes();
                             });
}

} // namespace kestrovanmixer::editor
