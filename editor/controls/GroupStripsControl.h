#pragma once
// The METERS view: one strip per member of this instance's group (track colour, name, a lamp lit
// for the leader, the automatic gain as a meter bar and a number), side by side and scrolled
// sideways by dragging or the wheel when they do not fit, with an optional header note, as the idle
// refresh gives them (ShowStrips). No parameter. UI thread.

#include <string>
#include <vector>

#include "framework/igraphics/IControl.h"
#include "plugin/GroupStrips.h"

namespace kestrovanmixer::editor
{

using kestrovanmixer::plugin::GroupStripMember;
using kestrovanmixer::plugin::StripColour;

class GroupStripsControl : public iplug::igraphics::IControl
{
public:
  GroupStripsControl(const iplug::igraphics::IRECT& bounds, const iplug::igraphics::IText& nameText,
                     const iplug::igraphics::IText& selfNameText, const iplug::igraphics::IText& valueText,
                     const iplug::igraphics::IText& headerText, const iplug::igraphics::IColor& cardColor,
                     const iplug::igraphics::IColor& wellColor, const iplug::igraphics::IColor& frameColor,
                     const iplug::igraphics::IColor& accentColor,
                     const iplug::igraphics::IColor& zeroLineColor,
                     const iplug::igraphics::IColor& unlitColor);

  // Dragging to the right moves the strips to the right.
  void OnMouseDrag(float x, float y, float dX, float dY, const iplug::igraphics::IMouseMod& mod) override;
  // One step (d = 1) scrolls 24 units.
  void OnMouseWheel(float x, float y, const iplug::igraphics::IMouseMod& mod, float d) override;
  void Draw(iplug::igraphics::IGraphics& g) override;

  // The strips left to right and the header note (empty for none); the scroll stays where it was
  // as far as the new strips allow.
  void ShowStrips(std::vector<GroupStripMember> members, std::string header);
  // Brings mScroll into 0..MaxScroll().
  void ClampScroll();
  // The width of all strips side by side, and the largest scroll offset.
  float ContentWidth() const;
  float MaxScroll() const;

  iplug::igraphics::IText mNameText;
  iplug::igraphics::IText mSelfNameText;
  iplug::igraphics::IText mValueText;
  iplug::igraphics::IText mHeaderText;
  iplug::igraphics::IColor mCardColor;
  iplug::igraphics::IColor mWellColor;
  iplug::igraphics::IColor mFrameColor;
  iplug::igraphics::IColor mAccentColor;
  iplug::igraphics::IColor mZeroLineColor;
  iplug::igraphics::IColor mUnlitColor;
  // Left to right in the order given.
  std::vector<GroupStripMember> mMembers;
  std::string mHeader;
  // Horizontal scroll offset in units, 0..MaxScroll().
  float mScroll = 0.f;

private:
  void DrawStrip(iplug::igraphics::IGraphics& g, const GroupStripMember& m, const iplug::igraphics::IRECT& r);
};

} // namespace kestrovanmixer::editor
