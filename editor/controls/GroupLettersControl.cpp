/*
 * Four lettered cells side by side set a four-step parameter. A press on cell i sets the
 * normalised value i / 3; for example "C" (i = 2) gives about 0.667. Draw rounds value × 3 back to
 * a cell index to mark the selection.
 */
#include "editor/controls/GroupLettersControl.h"

#include <cmath>

#include "framework/igraphics/IGraphics.h"

using namespace iplug::igraphics;

namespace kestrovanmixer::editor
{

namespace
{
constexpr int kCells = 4;
constexpr float kCellRadius = 5.f;
constexpr int kSelectedFillAlpha = 66;
} // namespace

GroupLettersControl::GroupLettersControl(const IRECT& bounds, int paramIdx, const IText& text,
                                         const IColor& selectedColor)
    : IControl(bounds, paramIdx), mSelectedColor(selectedColor)
{
  mText = text;
}

IRECT GroupLettersControl::CellRect(int i) const
{
  // Cells are laid out at a pitch of width plus gap, 30 units by default.
  const float left = mRECT.L + static_cast<float>(i) * (mCellWidth + mCellGap);
  return IRECT(left, mRECT.T, left + mCellWidth, mRECT.B);
}

void GroupLettersControl::OnMouseDown(float x, float y, const IMouseMod&)
{
  for (int i = 0; i < kCells; ++i)
  {
    // Presses in the gaps or past the last cell select nothing.
    if (!CellRect(i).Contains(x, y)) continue;
    SetValue(static_cast<double>(i) / (kCells - 1));
    SetDirty(true);
    return;
  }
}

void GroupLettersControl::OnMouseDblClick(float x, float y, const IMouseMod& mod)
{
  OnMouseDown(x, y, mod);
}

void GroupLettersControl::Draw(IGraphics& g)
{
  // Rounding absorbs small errors in the normalised value, so a stored 0.666 still marks "C".
  const long selected = std::lround(GetValue() * (kCells - 1));
  for (int i = 0; i < kCells; ++i)
  {
    const IRECT cell = CellRect(i);
    const bool isSelected = i == selected;
    // The selected cell gets a translucent accent fill as well as an accent outline.
    if (isSelected) g.FillRoundRect(mSelectedColor.WithAlpha(kSelectedFillAlpha), cell, kCellRadius, &mBlend);
    g.DrawRoundRect(isSelected ? mSelectedColor : mCellColor, cell.GetPadded(-0.5f), kCellRadius, &mBlend,
                    1.f);
    // The letter is built from 'A' plus the cell index.
    const char letter[2] = {static_cast<char>('A' + i), '\0'};
    g.DrawText(mText, letter, cell, &mBlend);
  }
}

} // namespace kestrovanmixer::editor
