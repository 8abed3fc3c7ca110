// The editor's mixer area: the CONTROLS view (input, group and this microphone's columns) and the
// METERS view (a strip for each member of the group), and the switch between them.

#include "editor/Editor.h"
#include "editor/EditorTags.h"
#include "framework/igraphics/IGraphics.h"
#include "plugin/KestrovanMixer.h"

using namespace iplug;
using namespace iplug::igraphics;

namespace
{

const IColor kDimText(133, 250, 250, 250);
const IColor kDivider(18, 250, 250, 250);

IText HeadingStyle()
{
  return IText(12.f, kDimText, kRegularFont, EAlign::Near);
}

IText ColumnLabelStyle()
{
  return IText(13.5f, IColor(255, 250, 250, 250), kRegularFont);
}

IText NoteStyle()
{
  return IText(10.f, kDimText, kRegularFont, EAlign::Near);
}

IText ValueStyle()
{
  return IText(12.5f, kDimText, kRegularFont);
}

} // namespace

void KestrovanMixer::LayoutMixerViews(IGraphics& graphics, float offset)
{
  // The rectangles below are for the offset 56; another offset moves them up or down.
  const float dy = offset - 56.f;
  const auto at = [dy](float l, float t, float r, float b) { return IRECT(l, t + dy, r, b + dy); };
  const auto attach = [&graphics](IControl* control, int tag = kNoTag)
  { return graphics.AttachControl(control, tag, kControlsGroup); };
  const auto text = [&](const IRECT& bounds, const char* str, const IText& style, int tag = kNoTag)
  { attach(new ITextControl(bounds, str, style), tag); };

  text(at(30, 102, 90, 118), "INPUT", HeadingStyle());
  text(at(110, 102, 314, 118), "THE GROUP \xC2\xB7 A", HeadingStyle(), kCtrlTagGroupLabel);
  text(at(336, 102, 514, 118), "THIS MIC", HeadingStyle());
  attach(new IPanelControl(at(94, 104, 95, 358), kDivider));
  attach(new IPanelControl(at(320, 104, 321, 358), kDivider));
  const std::pair<float, const char*> columns[] = {{124.f, "RANGE"},  {192.f, "RIDE"}, {260.f, "TARGET"},
                                                   {354.f, "WEIGHT"}, {414.f, "RIDE"}, {476.f, "GAIN"}};
  for (const auto& [centre, label] : columns)
    text(at(centre - 26, 128, centre + 54, 146), label, ColumnLabelStyle());
  attach(new IPanelControl(at(42, 150, 66, 270), IColor(255, 15, 15, 15)));

  text(at(110, 336, 154, 360), "GROUP", HeadingStyle());
  text(at(432, 336, 514, 348), "Wins when", NoteStyle());
  text(at(432, 348, 514, 360), "talking over", NoteStyle());
  text(at(450, 308, 530, 326), "0.0 dB", ValueStyle(), kCtrlTagGainText);

  // The next refresh writes the group label and its colour.
  mShownGroupLabel.clear();
  SetMetersView(mMetersView);
}

void KestrovanMixer::SetMetersView(bool meters)
{
  mMetersView = meters;
  IGraphics* graphics = GetUI();
  if (!graphics) return;
  graphics->ForControlInGroup(kControlsGroup, [meters](IControl& control) { control.Hide(meters); });
  graphics->ForControlInGroup(kMetersGroup, [meters](IControl& control) { control.Hide(!meters); });
  graphics->SetAllControlsDirty();
}
