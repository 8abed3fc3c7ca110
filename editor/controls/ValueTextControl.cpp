/*
 * Displays a parameter's plain value through mFormatter and accepts typed edits. A left click or
 * double click opens a text entry seeded with the shown text. Completion goes through
 * SetParamFromText, which also updates every other control of the parameter.
 */
#include "editor/controls/ValueTextControl.h"

#include "editor/controls/TypedValues.h"
#include "framework/igraphics/IGraphics.h"
#include "framework/iplug/IParam.h"

namespace kestrovanmixer::editor
{

using namespace iplug::igraphics;

ValueTextControl::ValueTextControl(const IRECT& bounds, int paramIdx, const IText& text,
                                   const IText& hoverText, Formatter formatter)
    : IControl(bounds, paramIdx), mHoverText(hoverText), mFormatter(std::move(formatter))
{
  mText = text;
}

void ValueTextControl::Draw(IGraphics& g)
{
  const iplug::IParam* param = GetParam();
  // Draws nothing without a parameter or a formatter.
  if (!param || !mFormatter) return;
  IText style = mText;
  // Only the colour comes from mHoverText; the font and alignment stay from mText.
  if (mMouseIsOver) style.mFGColor = mHoverText.mFGColor;
  g.DrawText(style, mFormatter(param->Value()).c_str(), mRECT, &mBlend);
}

void ValueTextControl::OnMouseDown(float, float, const IMouseMod& mod)
{
  const iplug::IParam* param = GetParam();
  // An entry already open anywhere in the UI blocks a second one.
  if (!mod.L || !param || !mFormatter || !GetUI() || GetUI()->GetControlInTextEntry()) return;
  const float cy = mRECT.MH();
  mTextEntryLength = 16;
  // The entry is 18 units tall and centred vertically on the control, whatever the control's
  // height.
  GetUI()->CreateTextEntry(*this, mHoverText, IRECT(mRECT.L, cy - 9.f, mRECT.R, cy + 9.f),
                           mFormatter(param->Value()).c_str(), kNoValIdx);
}

void ValueTextControl::OnMouseDblClick(float x, float y, const IMouseMod& mod)
{
  // Opens the same entry; if one is already open, the check in OnMouseDown makes this do nothing.
  OnMouseDown(x, y, mod);
}

void ValueTextControl::OnTextEntryCompletion(const char* str, int)
{
  // Unparsable text sends nothing, and the redraw shows the unchanged value.
  SetParamFromText(*this, GetParamIdx(), str);
  SetDirty(false);
}

} // namespace kestrovanmixer::editor
