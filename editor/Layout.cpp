// The editor's construction: its drawing context and the whole layout, built in one pass. The
// layout runs when the editor opens and again after an accent-colour change; a resize only rescales
// the drawing.

#include <algorithm>

#include "editor/Editor.h"
#include "editor/EditorTags.h"
#include "plugin/KestrovanMixer.h"

using namespace iplug;
using namespace iplug::igraphics;

namespace
{

constexpr int kLogicalWidth = 542;
constexpr int kLogicalHeight = 428;
// Vertical offset of the mixer views below the header.
constexpr float kMixerViewsOffset = 56.f;

const IColor kTextWhite(255, 250, 250, 250);

IText TitleStyle()
{
  return IText(25.f, kTextWhite, kBoldFont, EAlign::Near);
}

IText LogoTextStyle()
{
  return IText(15.f, IColor(107, 250, 250, 250), kBoldFont, EAlign::Near);
}

IText StatusStyle()
{
  return IText(12.f, IColor(77, 250, 250, 250), kRegularFont);
}

} // namespace

IGraphics* MakeEditorGraphics(KestrovanMixer& plug)
{
  // The stored window size holds the screen scale; the draw scale is what remains of it.
  const float s = plug.mScreenScale;
  float scale = std::min(static_cast<float>(plug.mEditorHeight) / (s * kLogicalHeight),
                         static_cast<float>(plug.mEditorWidth) / (s * kLogicalWidth));
  if (!(scale > 0.f)) scale = 1.f;
  return new IGraphics(plug, kLogicalWidth, kLogicalHeight, 60, scale);
}

void LayoutEditor(KestrovanMixer& plug, IGraphics& graphics)
{
  graphics.LoadFont(kRegularFont, "Roboto-Regular.ttf");
  graphics.LoadFont(kBoldFont, "RobotoCondensed-Bold.ttf");
  graphics.SetLayoutOnResize(false);

  graphics.AttachPanelBackground(IPattern(IColor(255, 10, 10, 10)));
  graphics.EnableMouseOver(true);
  graphics.EnableTooltips(true);

  graphics.AttachControl(new IPanelControl(IRECT(14, 88, 528, 374), IColor(255, 20, 20, 20)));

  const char* title = plug.mTrackLabel.GetLength() > 0 ? plug.mTrackLabel.Get() : kProductTitle;
  graphics.AttachControl(new ITextControl(IRECT(28, 43, 246, 73), title, TitleStyle()), kCtrlTagTitle);

  if (const ISVG logo = graphics.LoadSVG("kestrovan-mixer-lockup.svg", "px", 72.f))
    graphics.AttachControl(new ISVGControl(IRECT(28, 390, 28 + 22 * logo.W() / logo.H(), 412), logo));
  else
    graphics.AttachControl(new ITextControl(IRECT(28, 392, 300, 410), kProductTitle, LogoTextStyle()));

  graphics.AttachControl(new ITextControl(IRECT(150, 393, 392, 409), "", StatusStyle()), kCtrlTagStatus);

  // The next idle tick writes the new status line.
  plug.mShownStatus.clear();
  plug.LayoutMixerViews(graphics, kMixerViewsOffset);
}

void EditorPresetMessages::ShowMessage(const std::string& caption, const std::string& text)
{
  if (IGraphics* graphics = mDelegate.GetUI())
    graphics->ShowMessageBox(text.c_str(), caption.c_str(), kMB_OK);
}

bool EditorPresetMessages::AskYesNo(const std::string& caption, const std::string& text)
{
  IGraphics* graphics = mDelegate.GetUI();
  return graphics && graphics->ShowMessageBox(text.c_str(), caption.c_str(), kMB_YESNO) == kYES;
}
