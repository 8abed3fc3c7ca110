/*
 * Lets the user rescale the editor by dragging a corner triangle. A press records the present
 * scaled width and zeroes the accumulated movement. Each drag step adds the larger of dX and dY,
 * scaled, and resizes to (start width + movement) / base width, held to mMinScale..mMaxScale. A
 * double click returns to scale 1 and restarts that baseline. Hovering swaps in the diagonal
 * resize cursor and restores the saved one on leaving.
 */
#include "editor/controls/CornerScaleControl.h"

#include <algorithm>
#include <cmath>

#include "framework/igraphics/IGraphics.h"

using namespace iplug::igraphics;

namespace kestrovanmixer::editor
{

CornerScaleControl::CornerScaleControl(const IRECT& bounds, float baseWidth)
    : IControl(bounds), mBaseWidth(baseWidth)
{
}

void CornerScaleControl::OnMouseDown(float, float, const IMouseMod&)
{
  StartDrag();
}

void CornerScaleControl::StartDrag()
{
  IGraphics* ui = GetUI();
  if (!ui) return;
  // Example: a width of 600 at draw scale 1.25 gives a start width of 750.
  mStartWidth = std::trunc(static_cast<float>(ui->Width()) * ui->GetDrawScale());
  mDragSum = 0.f;
}

void CornerScaleControl::OnMouseDrag(float, float, float dX, float dY, const IMouseMod&)
{
  IGraphics* ui = GetUI();
  if (!ui) return;
  // Scaling the movement puts it in the same units as mStartWidth. Continuing the example, a
  // 30-unit drag adds 37.5, and 787.5 / 600 gives scale 1.3125.
  mDragSum += std::max(dX, dY) * ui->GetDrawScale();
  const float scale = std::clamp((mStartWidth + mDragSum) / mBaseWidth, mMinScale, mMaxScale);
  // Once the scale is held at a limit, further drags cause no repeated resize.
  if (scale != ui->GetDrawScale()) ui->Resize(ui->Width(), ui->Height(), scale, true);
}

void CornerScaleControl::OnMouseDblClick(float, float, const IMouseMod&)
{
  IGraphics* ui = GetUI();
  if (!ui) return;
  ui->Resize(ui->Width(), ui->Height(), 1.f, true);
  // The button is still held: a drag from here starts at the new size, not at the first press's.
  StartDrag();
}

void CornerScaleControl::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  IGraphics* ui = GetUI();
  // The guard keeps repeated hover events from saving the resize cursor itself as the cursor to
  // restore.
  if (ui && !mCursorSet)
  {
    mSavedCursor = ui->SetMouseCursor(ECursor::SIZENWSE);
    mCursorSet = true;
  }
  IControl::OnMouseOver(x, y, mod);
}

void CornerScaleControl::OnMouseOut()
{
  IGraphics* ui = GetUI();
  if (ui && mCursorSet) ui->SetMouseCursor(mSavedCursor);
  mCursorSet = false;
  IControl::OnMouseOut();
}

void CornerScaleControl::Draw(IGraphics& g)
{
  // The triangle's corners are bottom-left, top-right and bottom-right, so it fills the
  // lower-right half of the bounds.
  g.FillTriangle(mMouseIsOver ? mHoverColor : mColor, mRECT.L, mRECT.B, mRECT.R, mRECT.T, mRECT.R, mRECT.B);
}

} // namespace kestrovanmixer::editor
