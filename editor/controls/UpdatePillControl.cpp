/*
 * Shows an update offer as a rounded pill anchored to the control's right edge. IsDirty polls the
 * checker's change counter and calls Refresh when it moves. Refresh rebuilds the label, the link
 * and the pill rectangle, and reports a new rectangle through mOnRectChanged. Draw, IsHit and the
 * hover handling act only inside mPillRect, which stays all zero while there is no offer. The
 * settings menu reaches the checker's on/off switch through AddUpdateItems and OnUpdateItem.
 */
#include "editor/controls/UpdatePillControl.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "framework/igraphics/IGraphics.h"

namespace kestrovanmixer::editor
{

using iplug::igraphics::ECursor;
using iplug::igraphics::IColor;
using iplug::igraphics::IGraphics;
using iplug::igraphics::IMouseMod;
using iplug::igraphics::IPopupMenu;
using iplug::igraphics::IRECT;
using iplug::igraphics::IText;

namespace
{
// The pill is this many of its heights wider than its text: a third at each end.
constexpr float kTextMargin = 2.f / 3.f;

// The feed comes from the network: the pill opens nothing but a page below the maker's site. The
// slash keeps "https://www.maker.com.elsewhere.net" out.
bool IsMakerSitePage(const std::string& url)
{
  // The slash is part of the prefix, so the bare base address with nothing after it does not match
  // either.
  const std::string base = std::string(kestrovanmixer::services::kMakerSiteBase) + "/";
  return url.compare(0, base.size(), base) == 0;
}
} // namespace

UpdatePillControl::UpdatePillControl(const IRECT& bounds, const IColor& pillColor, const IColor& hoverColor,
                                     const IColor& textColor, const IText& pillStyle,
                                     kestrovanmixer::services::UpdateCheck* check,
                                     RectChangedFunc onRectChanged)
    : IControl(bounds), mPillColor(pillColor), mHoverColor(hoverColor), mTextColor(textColor), mCheck(check),
      mOnRectChanged(std::move(onRectChanged))
{
  mText = pillStyle;
}

void UpdatePillControl::Refresh()
{
  // With no checker, there is never an offer.
  const std::optional<kestrovanmixer::services::UpdateOffer> offer = mCheck ? mCheck->Latest() : std::nullopt;
  mLabel.clear();
  mUrl.clear();
  IRECT pill;
  // Text cannot be measured without a UI, so the pill then stays empty.
  if (offer && GetUI())
  {
    mLabel = offer->version + " AVAILABLE";
    if (IsMakerSitePage(offer->url)) mUrl = offer->url;
    const float w = GetUI()->MeasureText(mText, mLabel.c_str());
    const float h = mRECT.H();
    // Example: with a height of 24 and text 100 wide, the pill is 16 + 100 = 116 wide.
    const float pillWidth = kTextMargin * h + w;
    // The width is capped at the control's width and the pill grows leftward from its right edge.
    pill = IRECT(mRECT.R - std::min(pillWidth, mRECT.W()), mRECT.T, mRECT.R, mRECT.B);
  }
  // The callback fires only on a real change, so the layout is not redone on every poll.
  if (pill != mPillRect)
  {
    mPillRect = pill;
    if (mOnRectChanged) mOnRectChanged(mPillRect);
  }
}

bool UpdatePillControl::IsDirty()
{
  // Without a checker, the count equals the seen count, so nothing refreshes. Because the seen
  // count starts at -1, the first poll with a checker refreshes unless the counter itself is -1.
  const std::int32_t count = mCheck ? mCheck->ChangeCount() : mSeenChangeCount;
  if (count == mSeenChangeCount) return IControl::IsDirty();
  mSeenChangeCount = count;
  Refresh();
  return true;
}

void UpdatePillControl::Draw(IGraphics& g)
{
  // An empty pill is recomputed on each draw, which picks up an offer once a UI exists to measure
  // the text.
  if (mPillRect.AllZero()) Refresh();
  if (mPillRect.AllZero()) return;
  // The drawn shape is inset by a tenth of the height at top and bottom; hit testing still uses
  // the full rectangle.
  const float inset = 0.1f * mPillRect.H();
  const IRECT drawn(mPillRect.L, mPillRect.T + inset, mPillRect.R, mPillRect.B - inset);
  g.FillRoundRect(mHovered ? mHoverColor : mPillColor, drawn, drawn.H() / 6.f, &mBlend);
  IText style = mText.WithFGColor(mTextColor);
  style.mAlign = iplug::igraphics::EAlign::Center;
  // A label too long for the widest pill keeps the pill's margins and ends in "…".
  g.DrawText(style, g.FitText(style, mLabel, mPillRect.W() - kTextMargin * mPillRect.H()).c_str(), drawn);
}

bool UpdatePillControl::IsHit(float x, float y) const
{
  // Uses half-open bounds, and reports no hit at all while there is no pill.
  return !mPillRect.AllZero() && x >= mPillRect.L && x < mPillRect.R && y >= mPillRect.T && y < mPillRect.B;
}

void UpdatePillControl::OnMouseDown(float, float, const IMouseMod&)
{
  // Opens only a URL that passed IsMakerSitePage. An offer pointing elsewhere still shows a pill,
  // but clicking it does nothing.
  if (!mUrl.empty() && GetUI()) GetUI()->OpenURL(mUrl.c_str());
}

void UpdatePillControl::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  const bool hovered = IsHit(x, y);
  if (hovered != mHovered)
  {
    mHovered = hovered;
    // The cursor changes only when hovering starts or stops, not on every move.
    if (GetUI()) GetUI()->SetMouseCursor(hovered ? ECursor::HAND : ECursor::ARROW);
    SetDirty(false);
  }
  IControl::OnMouseOver(x, y, mod);
}

void UpdatePillControl::OnMouseOut()
{
  // Resets the cursor only if hovering had set it to the hand.
  if (mHovered && GetUI()) GetUI()->SetMouseCursor(ECursor::ARROW);
  mHovered = false;
  SetDirty(false);
  IControl::OnMouseOut();
}

void UpdatePillControl::OnResize()
{
  // Clearing first makes Refresh report the rectangle for the new bounds, unless there is no pill.
  mPillRect = IRECT();
  Refresh();
}

void UpdatePillControl::SetText(const IText& text)
{
  mText = text;
  // The style determines the measured text width, so the pill is rebuilt.
  mPillRect = IRECT();
  Refresh();
}

void UpdatePillControl::AddUpdateItems(IPopupMenu& menu)
{
  const bool enabled = mCheck && mCheck->IsEnabled();
  menu.AddItem(new IPopupMenu::Item("Check for updates", enabled ? IPopupMenu::Item::kChecked : 0, -1));
  menu.AddItem(new IPopupMenu::Item("", IPopupMenu::Item::kSeparator, -1));
}

void UpdatePillControl::OnUpdateItem(int item)
{
  if (item != 0 || !mCheck) return;
  // Flips the checker's switch. A changed offer then reaches the pill through the change counter.
  mCheck->SetEnabled(!mCheck->IsEnabled());
  SetDirty(false);
}

} // namespace kestrovanmixer::editor
